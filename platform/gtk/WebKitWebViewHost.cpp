#include "platform/gtk/WebKitWebViewHost.h"

#include <memory>
#include <string>

#include "platform/NavigationDelegate.h"

namespace kestrino::gtk {

namespace {

class ProgressObservation final : public platform::ObservationToken {
  public:
    ProgressObservation(WebKitWebView* view, platform::WebView::ProgressObserver observer)
        : observer_(std::make_unique<platform::WebView::ProgressObserver>(std::move(observer))) {
        const gulong id = g_signal_connect(view, "notify::estimated-load-progress",
                                           G_CALLBACK(changed), observer_.get());
        connection_ = std::make_unique<SignalConnection>(view, id);
    }

  private:
    static void changed(GObject*, GParamSpec*, gpointer observer) {
        (*static_cast<platform::WebView::ProgressObserver*>(observer))();
    }

    // Declared first so that the connection ends before the observer it points to is freed.
    std::unique_ptr<platform::WebView::ProgressObserver> observer_;
    std::unique_ptr<SignalConnection> connection_;
};

void scriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<platform::WebView::ScriptCompletion> completion(
        static_cast<platform::WebView::ScriptCompletion*>(data));
    GError* error = nullptr;
    GObjectPtr<JSCValue> value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
    platform::ScriptResult outcome;
    if (error) {
        GErrorPtr owned(error);
        outcome.errorMessage = owned->message ? owned->message : "";
    } else {
        outcome.succeeded = true;
    }
    (*completion)(outcome);
}

// WebKit takes "name/version" as two parts and appends them after its own Safari token.
std::pair<std::string, std::string> splitApplicationName(const std::string& applicationName) {
    const auto slash = applicationName.find('/');
    if (slash == std::string::npos) {
        return {applicationName, std::string()};
    }
    return {applicationName.substr(0, slash), applicationName.substr(slash + 1)};
}

}  // namespace

WebKitWebViewHost::WebKitWebViewHost(WebKitNetworkSession* session,
                                     const platform::WebViewConfiguration& configuration) {
    GObjectPtr<WebKitSettings> settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    const auto [name, version] = splitApplicationName(configuration.applicationNameForUserAgent);
    // An empty version would make WebKit put its own version there.
    webkit_settings_set_user_agent_with_application_details(
        settings.get(), name.c_str(), version.empty() ? nullptr : version.c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(
        settings.get(), configuration.javaScriptCanOpenWindowsAutomatically);

    // A new widget comes as a floating reference: sink it so that this object owns one reference
    // and the container that shows it adds its own.
    view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings.get(), nullptr))));

    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(loadChanged), this);
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(loadFailed), this);
    g_signal_connect(view_.get(), "create", G_CALLBACK(createRequested), this);
}

WebKitWebViewHost::~WebKitWebViewHost() {
    stopLoadTimeout();
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void WebKitWebViewHost::setAllowsBackForwardNavigationGestures(bool allowed) {
    webkit_settings_set_enable_back_forward_navigation_gestures(
        webkit_web_view_get_settings(view_.get()), allowed);
}

void WebKitWebViewHost::setUnderPageBackgroundToWindowBackground() {
    // The view draws the page on the window's own background, so uncovered areas match the
    // window in light and dark styles alike.
    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_.get(), &transparent);
}

void WebKitWebViewHost::loadRequest(const platform::URLRequest& request) {
    // WebKitGTK's requests carry neither a cache policy nor a timeout: the protocol's caching is
    // WebKit's normal behaviour, and the timeout is kept here.
    GObjectPtr<WebKitURIRequest> uriRequest =
        GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(request.url.c_str()));
    webkit_web_view_load_request(view_.get(), uriRequest.get());
    startLoadTimeout(request.timeoutInterval);
}

void WebKitWebViewHost::startLoadTimeout(std::chrono::seconds timeout) {
    stopLoadTimeout();
    loadTimedOut_ = false;
    loadTimeoutSource_ = g_timeout_add_seconds(static_cast<guint>(timeout.count()),
                                               &WebKitWebViewHost::loadTimedOut, this);
}

void WebKitWebViewHost::stopLoadTimeout() {
    if (loadTimeoutSource_ != 0) {
        g_source_remove(loadTimeoutSource_);
        loadTimeoutSource_ = 0;
    }
}

gboolean WebKitWebViewHost::loadTimedOut(gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    self->loadTimeoutSource_ = 0;
    // Stopping reports a cancellation; the flag makes it a timed-out failure instead.
    self->loadTimedOut_ = true;
    webkit_web_view_stop_loading(self->view_.get());
    return G_SOURCE_REMOVE;
}

void WebKitWebViewHost::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->stopLoadTimeout();
    }
}

gboolean WebKitWebViewHost::loadFailed(WebKitWebView*, WebKitLoadEvent, const char*, GError*,
                                       gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    self->stopLoadTimeout();
    self->loadTimedOut_ = false;
    // Returning TRUE keeps WebKit from drawing its own English error page; the application shows
    // its own failure view.
    return TRUE;
}

GtkWidget* WebKitWebViewHost::createRequested(WebKitWebView*, WebKitNavigationAction* action,
                                              gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (auto delegate = self->uiDelegate_.lock()) {
        platform::NavigationAction request;
        WebKitURIRequest* uriRequest = webkit_navigation_action_get_request(action);
        const char* uri = uriRequest ? webkit_uri_request_get_uri(uriRequest) : nullptr;
        if (uri && *uri) {
            request.requestURL = uri;
        }
        self->actionBeingDecided_ = action;
        delegate->createWebView(*self, request);
        self->actionBeingDecided_ = nullptr;
    }
    // Kestrino never opens a second window or web view.
    return nullptr;
}

void WebKitWebViewHost::loadActionRequest(const platform::NavigationAction&) {
    // Only an action that is being answered has a request to load; WebKit then navigates this
    // view with it as an ordinary navigation.
    if (actionBeingDecided_) {
        webkit_web_view_load_request(view_.get(),
                                     webkit_navigation_action_get_request(actionBeingDecided_));
    }
}

void WebKitWebViewHost::setNavigationDelegate(
    std::weak_ptr<platform::NavigationDelegate> delegate) {
    navigationDelegate_ = std::move(delegate);
}

void WebKitWebViewHost::setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) {
    uiDelegate_ = std::move(delegate);
}

void WebKitWebViewHost::reload() {
    webkit_web_view_reload(view_.get());
}
void WebKitWebViewHost::goBack() {
    webkit_web_view_go_back(view_.get());
}
void WebKitWebViewHost::goForward() {
    webkit_web_view_go_forward(view_.get());
}
bool WebKitWebViewHost::canGoBack() const {
    return webkit_web_view_can_go_back(view_.get());
}
bool WebKitWebViewHost::canGoForward() const {
    return webkit_web_view_can_go_forward(view_.get());
}

std::optional<std::string> WebKitWebViewHost::url() const {
    // After the content process died WebKit answers "" rather than NULL: both mean none.
    const char* uri = webkit_web_view_get_uri(view_.get());
    if (!uri || !*uri) {
        return std::nullopt;
    }
    return std::string(uri);
}

double WebKitWebViewHost::pageZoom() const {
    return webkit_web_view_get_zoom_level(view_.get());
}
void WebKitWebViewHost::setPageZoom(double factor) {
    webkit_web_view_set_zoom_level(view_.get(), factor);
}

void WebKitWebViewHost::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
    if (!completion) {
        webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
        return;
    }
    // WebKit always calls back, at the latest when the content process ends, so the completion
    // runs exactly once.
    auto owned = std::make_unique<ScriptCompletion>(std::move(completion));
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                        scriptFinished, owned.release());
}

double WebKitWebViewHost::estimatedProgress() const {
    return webkit_web_view_get_estimated_load_progress(view_.get());
}

std::unique_ptr<platform::ObservationToken> WebKitWebViewHost::observeEstimatedProgress(
    ProgressObserver observer) {
    return std::make_unique<ProgressObservation>(view_.get(), std::move(observer));
}

}  // namespace kestrino::gtk
