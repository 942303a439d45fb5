#include "gtk/GtkToolkit.h"

#include <glib/gstdio.h>

#include "gtk/AdwMainWindow.h"
#include "gtk/AdwSettingsWindow.h"
#include "gtk/GtkViews.h"
#include "gtk/WebKitWebViewHost.h"

namespace kestrino::gtk {

namespace {

// A certificate that does not verify ends the load as a failure, and the window shows its
// reconnect view; there is no exception to grant. It is WebKit's default, said here so that no
// later change of default or of this file can let such a page load.
void refuseCertificateErrors(WebKitNetworkSession* session) {
    webkit_network_session_set_tls_errors_policy(session, WEBKIT_TLS_ERRORS_POLICY_FAIL);
}

}  // namespace

GtkToolkit::GtkToolkit(GtkApplication* application, platform::SettingsStore& settings,
                       WebsiteDataLocations websiteData)
    : application_(application), settings_(settings), websiteData_(std::move(websiteData)) {}

WebKitNetworkSession* GtkToolkit::networkSession(bool persistent) {
    if (session_) {
        return session_.get();
    }
    if (!persistent) {
        session_ = GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
        refuseCertificateErrors(session_.get());
        return session_.get();
    }
    g_mkdir_with_parents(websiteData_.dataDirectory.c_str(), 0700);
    g_mkdir_with_parents(websiteData_.cacheDirectory.c_str(), 0700);
    session_ = GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new(
        websiteData_.dataDirectory.c_str(), websiteData_.cacheDirectory.c_str()));
    // WebKitGTK (2.50) keeps cookies in memory unless told where to store them, and must be told
    // on every start, before the first load.
    GCharPtr cookies(
        g_build_filename(websiteData_.dataDirectory.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session_.get()), cookies.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    refuseCertificateErrors(session_.get());
    return session_.get();
}

std::shared_ptr<platform::WebView> GtkToolkit::makeWebView(
    const platform::WebViewConfiguration& configuration) {
    auto view = std::make_shared<WebKitWebViewHost>(
        networkSession(configuration.usesPersistentWebsiteData), configuration, historyChanged_);
    views_->add<platform::WebView>(view, view->widget());
    return view;
}

std::shared_ptr<platform::Window> GtkToolkit::makeWindow(const platform::WindowSpec& spec) {
    return std::make_shared<AdwMainWindow>(application_, settings_, views_, spec);
}

std::shared_ptr<platform::ProgressIndicator> GtkToolkit::makeProgressIndicator() {
    auto view = std::make_shared<GtkProgressIndicator>();
    views_->add<platform::ProgressIndicator>(view, view->widget());
    return view;
}

std::shared_ptr<platform::SettingsWindow> GtkToolkit::makeSettingsWindow(
    const platform::SettingsWindowSpec& spec) {
    return std::make_shared<AdwSettingsWindow>(application_, spec);
}

std::shared_ptr<platform::FailureView> GtkToolkit::makeFailureView(
    const platform::FailureViewSpec& spec) {
    auto view = std::make_shared<GtkFailureView>(spec);
    views_->add<platform::FailureView>(view, view->widget());
    return view;
}

}  // namespace kestrino::gtk
