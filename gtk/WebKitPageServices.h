#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtk/GObjectPtr.h"
#include "platform/PageServices.h"
#include "platform/WebView.h"

namespace kestrino::gtk {

// The engine's permission requests, notifications, calls and spell checking for one web view.
//
// Notification permission is exact per origin: the allowed origins are granted to the engine
// before any page runs, so a page of such an origin never asks, and every request that does
// reach the engine's permission-request signal comes from some other origin and is refused.
// Capture requests carry no origin in WebKitGTK; the top document's origin stands for it. A
// frame would reach that request only where the page delegated capture to it (the frame's allow
// attribute); the frame capture guard (FrameScripts.h) takes that delegation away, so a request
// that arrives is the top document's own.
class WebKitPageServices final {
public:
    WebKitPageServices(WebKitWebView* view, platform::WebView& owner,
                       std::vector<std::string> notificationOrigins);
    ~WebKitPageServices();
    WebKitPageServices(const WebKitPageServices&) = delete;
    WebKitPageServices& operator=(const WebKitPageServices&) = delete;

    void setDelegate(std::weak_ptr<platform::PageServicesDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void notificationClicked(std::uint64_t id);

private:
    static gboolean permissionRequested(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
    static gboolean showNotification(WebKitWebView* view, WebKitNotification* notification,
                                     gpointer self);
    static void notificationClosedByPage(WebKitNotification* notification, gpointer self);
    static void initializeNotificationPermissions(WebKitWebContext* context, gpointer self);
    void askForMedia(WebKitUserMediaPermissionRequest* request);
    void askForClipboard(WebKitPermissionRequest* request);
    void watchFrameMessages();

    WebKitWebView* view_;  // owns this object through its host
    platform::WebView& owner_;
    std::vector<std::string> notificationOrigins_;
    std::weak_ptr<platform::PageServicesDelegate> delegate_;
    // The page's notifications the desktop shows, kept until the page closes them, so a click
    // can be passed back to the page.
    std::map<std::uint64_t, GObjectPtr<WebKitNotification>> notifications_;
};

// Spelling is checked in the languages of the user's locale for which a dictionary is
// installed; the engine skips the others.
void enableSpellChecking(WebKitWebContext* context);

// WebRTC and capture, off by default in the engine.
void enableCalls(WebKitSettings* settings);

}  // namespace kestrino::gtk
