/*
 * Makes the GTK windows and views behind platform::Toolkit and keeps what they share. Web views
 * use one WebKit network session, created with the first of them. Web, progress and failure views
 * are entered in a common registry together with their widgets, and main windows are given that
 * registry.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "gtk/GObjectPtr.h"
#include "gtk/ViewWidgets.h"
#include "platform/SettingsStore.h"
#include "platform/Toolkit.h"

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
    std::shared_ptr<platform::ProgressIndicator> makeProgressIndicator() override;
    std::shared_ptr<platform::FailureView> makeFailureView(
        const platform::FailureViewSpec& spec) override;
    std::shared_ptr<platform::SettingsWindow> makeSettingsWindow(
        const platform::SettingsWindowSpec& spec) override;

    // Runs whenever a web view's history may have changed.
    void setHistoryChangedHandler(std::function<void()> handler) {
        historyChanged_ = std::move(handler);
    }

private:
    // The first call creates the session and its argument decides whether data is stored; later
    // calls get the same session whatever they pass.
    WebKitNetworkSession* networkSession(bool persistent);

    GtkApplication* application_;  // outlives the toolkit
    platform::SettingsStore& settings_;
    WebsiteDataLocations websiteData_;
    GObjectPtr<WebKitNetworkSession> session_;
    std::function<void()> historyChanged_;
    // Shared ownership, since windows are handed it too.
    std::shared_ptr<ViewWidgets> views_ = std::make_shared<ViewWidgets>();
};

}  // namespace kestrino::gtk
