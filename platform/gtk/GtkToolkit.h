/*
 * Makes the GTK web view, window, progress indicator and failure view behind the platform's
 * Toolkit interface, so callers hold them only as shared pointers to platform types.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "platform/SettingsStore.h"
#include "platform/Toolkit.h"
#include "platform/gtk/GObjectPtr.h"

namespace kestrino::gtk {

struct WebsiteDataLocations {
    std::string dataDirectory;
    std::string cacheDirectory;
};

class GtkToolkit final : public platform::Toolkit {
public:
    GtkToolkit(GtkApplication* application, platform::SettingsStore& settings,
               WebsiteDataLocations websiteData);

    std::shared_ptr<platform::WebView> makeWebView(
        const platform::WebViewConfiguration& configuration) override;
    std::shared_ptr<platform::Window> makeWindow(const platform::WindowSpec& spec) override;
    std::shared_ptr<platform::ProgressIndicator> makeProgressIndicator(
        const platform::ProgressIndicatorSpec& spec) override;
    std::shared_ptr<platform::FailureView> makeFailureView(
        const platform::FailureViewSpec& spec) override;

private:
    WebKitNetworkSession* networkSession(bool persistent);

    GtkApplication* application_;  // outlives the toolkit
    // Kept by reference, so the store must outlive the toolkit.
    platform::SettingsStore& settings_;
    WebsiteDataLocations websiteData_;
    // In WebKitGTK a network session carries cookies, storage and cache, so web views created with
    // the same one share them.
    GObjectPtr<WebKitNetworkSession> session_;
};

}  // namespace kestrino::gtk
