#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "platform/PageServices.h"
#include "platform/WebView.h"

namespace kestrino::gtk {

// navigator.setAppBadge and clearAppBadge for the top document. The engine has the Badging API
// only as an unstable feature, off, with no signal to the application (WebKitGTK 2.50, 2.54),
// so the page gets functions of a script in its own world that hand the request to a script of
// an isolated world through a DOM event; only that world may post to the application, and it
// runs in the top frame alone, so no frame can badge the icon.
class AppBadgeBridge final {
public:
    AppBadgeBridge(WebKitUserContentManager* content, platform::WebView& owner);
    ~AppBadgeBridge();
    AppBadgeBridge(const AppBadgeBridge&) = delete;
    AppBadgeBridge& operator=(const AppBadgeBridge&) = delete;

    void setDelegate(std::weak_ptr<platform::PageServicesDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

private:
    static void received(WebKitUserContentManager* content, JSCValue* message, gpointer self);

    WebKitUserContentManager* content_;  // the view's, which outlives this object
    platform::WebView& owner_;
    std::weak_ptr<platform::PageServicesDelegate> delegate_;
};

}  // namespace kestrino::gtk
