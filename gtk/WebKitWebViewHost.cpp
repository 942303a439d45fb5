#include "gtk/WebKitWebViewHost.h"

#include <adwaita.h>

#include <memory>
#include <string>

#include "gtk/NavigationReports.h"
#include "gtk/PageContextMenu.h"
#include "gtk/PageShownWait.h"
#include "gtk/RenderingConfiguration.h"
#include "page/LoadFailures.h"
#include "platform/NavigationDelegate.h"

namespace kestrino::gtk {

namespace {

class ProgressNotifyConnection final : public platform::NotifyConnection {
public:
    ProgressNotifyConnection(WebKitWebView* view, platform::WebView::ProgressHandler handler)
        : handler_(std::make_unique<platform::WebView::ProgressHandler>(std::move(handler))) {
        const gulong id = g_signal_connect(view, "notify::estimated-load-progress",
                                           G_CALLBACK(changed), handler_.get());
        connection_ = std::make_unique<SignalConnection>(view, id);
    }

private:
    static void changed(GObject*, GParamSpec*, gpointer handler) {
        (*static_cast<platform::WebView::ProgressHandler*>(handler))();
    }

    // Declared first so that the connection ends before the handler it points to is freed.
    std::unique_ptr<platform::WebView::ProgressHandler> handler_;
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
        if (value && jsc_value_is_boolean(value.get())) {
            outcome.boolean = jsc_value_to_boolean(value.get());
        }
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
                                     const platform::WebViewConfiguration& configuration,
                                     std::function<void()> historyChanged)
    : historyChanged_(std::move(historyChanged)) {
    GObjectPtr<WebKitSettings> settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    configureWebViewRendering(settings.get());
    const auto [name, version] = splitApplicationName(configuration.applicationNameForUserAgent);
    // An empty version would make WebKit put its own version there (WebKitGTK 2.50).
    webkit_settings_set_user_agent_with_application_details(
        settings.get(), name.c_str(), version.empty() ? nullptr : version.c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(
        settings.get(), configuration.javaScriptCanOpenWindowsAutomatically);
    enableNavigationEvents(settings.get());
    enableCalls(settings.get());

    // A new widget comes as a floating reference: sink it so that this object owns one reference
    // and the container that shows it adds its own.
    view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings.get(), nullptr))));
    services_ =
        std::make_unique<WebKitPageServices>(view_.get(), *this, configuration.notificationOrigins);
    enableSpellChecking(webkit_web_view_get_context(view_.get()));

    // The navigation reporter runs in its own script world, out of the page's reach.
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_.get());
    WebKitUserScript* reporter = webkit_user_script_new_for_world(
        navigationReporterScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, navigationReporterWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, reporter);
    webkit_user_script_unref(reporter);
    webkit_user_content_manager_register_script_message_handler(content, navigationReporterHandler,
                                                                navigationReporterWorld);
    const std::string signal = std::string("script-message-received::") + navigationReporterHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(navigationReported), this);
    badge_ = std::make_unique<AppBadgeBridge>(content, *this);
    files_ = std::make_shared<PageFileHandOver>(view_.get(), *this);
    files_->attach();

    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(decidePolicy), this);
    g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(scriptDialog), this);
    g_signal_connect(view_.get(), "run-file-chooser", G_CALLBACK(fileChooser), this);
    session_ = GObjectPtr<WebKitNetworkSession>::retain(session);
    g_signal_connect(session, "download-started", G_CALLBACK(downloadStarted), this);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(loadChanged), this);
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(loadFailed), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(processTerminated), this);
    g_signal_connect(webkit_web_view_get_back_forward_list(view_.get()), "changed",
                     G_CALLBACK(backForwardListChanged), this);
    g_signal_connect(view_.get(), "create", G_CALLBACK(createRequested), this);
    // The menus follow the address too (a same-document change moves no history entry).
    g_signal_connect(view_.get(), "notify::uri",
                     G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                         auto* self = static_cast<WebKitWebViewHost*>(data);
                         if (self->historyChanged_) {
                             self->historyChanged_();
                         }
                     }),
                     this);
    // "Open link" is the user's gesture for that one link: it goes through the application's
    // rules instead of the engine, which would load it in the frame that shows it.
    openLinkAction_ =
        GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("open-link", G_VARIANT_TYPE_STRING));
    g_signal_connect(openLinkAction_.get(), "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
                         static_cast<WebKitWebViewHost*>(data)->linkChosen(
                             parameter ? g_variant_get_string(parameter, nullptr) : nullptr);
                     }),
                     this);
    g_signal_connect(view_.get(), "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu,
                                    WebKitHitTestResult* hit, gpointer data) -> gboolean {
                         auto* self = static_cast<WebKitWebViewHost*>(data);
                         trimPageContextMenu(menu, G_ACTION(self->openLinkAction_.get()),
                                             webkit_hit_test_result_get_link_uri(hit));
                         return FALSE;
                     }),
                     this);
}

WebKitWebViewHost::~WebKitWebViewHost() {
    stopLoadTimeout();
    g_signal_handlers_disconnect_by_data(openLinkAction_.get(), this);
    g_signal_handlers_disconnect_by_data(adw_style_manager_get_default(), view_.get());
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_.get()),
                                         this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_.get()), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(session_.get(), this);
}

void WebKitWebViewHost::setBackForwardNavigationGesturesEnabled(bool enabled) {
    webkit_settings_set_enable_back_forward_navigation_gestures(
        webkit_web_view_get_settings(view_.get()), enabled);
}

namespace {

// libadwaita's window background in its light and dark styles.
void paintWindowBackground(WebKitWebView* view, bool dark) {
    GdkRGBA colour{};
    gdk_rgba_parse(&colour, dark ? "#222226" : "#fafafa");
    webkit_web_view_set_background_color(view, &colour);
}

void styleChanged(AdwStyleManager* manager, GParamSpec*, gpointer view) {
    paintWindowBackground(WEBKIT_WEB_VIEW(view), adw_style_manager_get_dark(manager));
}

}  // namespace

void WebKitWebViewHost::setBackgroundColorToWindowBackground() {
    // The window's colour, opaque, following the light and dark styles. Drawing without
    // acceleration, the engine does not clear what a transparent view showed before it paints a
    // region again: WebKitGTK 2.50 keeps the old text under the new after a zoom wherever the page
    // itself has no background, and 2.54, once the view was covered (a dialog drawn inside the
    // window), draws again only a focused field and shows the window through the rest.
    AdwStyleManager* manager = adw_style_manager_get_default();
    paintWindowBackground(view_.get(), adw_style_manager_get_dark(manager));
    g_signal_connect(manager, "notify::dark", G_CALLBACK(styleChanged), view_.get());
}

void WebKitWebViewHost::loadRequest(const platform::URLRequest& request) {
    // WebKitGTK's requests carry neither a cache policy nor a timeout (2.50 to 2.54): the
    // protocol's caching is WebKit's normal behaviour, and the timeout is kept here.
    GObjectPtr<WebKitURIRequest> uriRequest =
        GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(request.url.c_str()));
    reportOwn(platform::OwnNavigationReport::Kind::load,
              webkit_uri_request_get_uri(uriRequest.get()));
    // The request leaves only once the web process has started, which takes a while at launch;
    // the network process resolves the host meanwhile and keeps the answer for it.
    const GUriPtr parsed(g_uri_parse(request.url.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (const char* host = parsed ? g_uri_get_host(parsed.get()) : nullptr) {
        webkit_network_session_prefetch_dns(session_.get(), host);
    }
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
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->loadFailed_ = false;
            self->mainFrameStoppedByDecision_ = false;
            break;
        case WEBKIT_LOAD_COMMITTED:
            self->stopLoadTimeout();
            self->report(platform::MainFrameLoadEndedReport{});
            break;
        case WEBKIT_LOAD_FINISHED:
            // WebKitGTK 2.50 reports every load finished, failed ones too: only one that no
            // failure came for is.
            if (!self->loadFailed_) {
                if (auto delegate = self->navigationDelegate_.lock()) {
                    delegate->loadFinished(*self);
                }
            }
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
    }
    if (self->historyChanged_) {
        self->historyChanged_();
    }
}

gboolean WebKitWebViewHost::loadFailed(WebKitWebView*, WebKitLoadEvent event, const char* uri,
                                       GError* error, gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    self->loadFailed_ = true;
    LoadFailures::Failure facts;
    // A navigation that waited for a response that never came was the main frame's (only the
    // main frame reports failures here): it is decided now.
    auto delegate = self->navigationDelegate_.lock();
    facts.decidedBeforeResponse =
        delegate && uri && delegate->decideFailedBeforeResponse(*self, uri);
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        facts.error = LoadFailures::EngineError::interruptedByPolicy;
    } else if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        facts.error = LoadFailures::EngineError::cancelled;
    }
    facts.mainFrameStoppedByDecision = self->mainFrameStoppedByDecision_;
    facts.timedOut = self->loadTimedOut_;
    self->mainFrameStoppedByDecision_ = false;
    self->stopLoadTimeout();
    self->loadTimedOut_ = false;
    const auto reported = LoadFailures::reported(facts);
    if (reported && delegate) {
        const platform::NavigationError failure{*reported};
        if (event == WEBKIT_LOAD_COMMITTED) {
            delegate->loadFailedAfterCommit(*self, failure);
        } else {
            delegate->loadFailedBeforeCommit(*self, failure);
        }
    }
    // Returning TRUE keeps WebKit (2.50) from drawing its own English error page; the
    // application shows its own failure view.
    return TRUE;
}

void WebKitWebViewHost::setNavigationDelegate(
    std::weak_ptr<platform::NavigationDelegate> delegate) {
    navigationDelegate_ = std::move(delegate);
}

void WebKitWebViewHost::setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) {
    uiDelegate_ = std::move(delegate);
}

void WebKitWebViewHost::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (auto delegate = self->navigationDelegate_.lock()) {
        delegate->webProcessTerminated(*self);
    }
}

void WebKitWebViewHost::backForwardListChanged(WebKitBackForwardList*, WebKitBackForwardListItem*,
                                               gpointer, gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (self->historyChanged_) {
        self->historyChanged_();
    }
}

void WebKitWebViewHost::print() {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view_.get()));
    GObjectPtr<WebKitPrintOperation> operation =
        GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(view_.get()));
    // The standard print dialog, modal on the window; the outcome is not needed.
    webkit_print_operation_run_dialog(operation.get(),
                                      GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr);
}

void WebKitWebViewHost::reload() {
    reportOwn(platform::OwnNavigationReport::Kind::reload, nullptr);
    webkit_web_view_reload(view_.get());
}
void WebKitWebViewHost::goBack() {
    reportOwn(platform::OwnNavigationReport::Kind::historyMove, nullptr);
    webkit_web_view_go_back(view_.get());
}
void WebKitWebViewHost::goForward() {
    reportOwn(platform::OwnNavigationReport::Kind::historyMove, nullptr);
    webkit_web_view_go_forward(view_.get());
}
bool WebKitWebViewHost::canGoBack() const {
    return webkit_web_view_can_go_back(view_.get());
}
bool WebKitWebViewHost::canGoForward() const {
    return webkit_web_view_can_go_forward(view_.get());
}

std::optional<std::string> WebKitWebViewHost::url() const {
    // After the content process died WebKitGTK 2.50 answers "" rather than NULL: both mean none.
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

void WebKitWebViewHost::whenPageShown(std::chrono::milliseconds bound,
                                      platform::CompletionHandler<> shown) {
    waitUntilPageShown(view_.get(), bound, std::move(shown));
}

double WebKitWebViewHost::estimatedLoadProgress() const {
    return webkit_web_view_get_estimated_load_progress(view_.get());
}

std::unique_ptr<platform::NotifyConnection> WebKitWebViewHost::connectEstimatedLoadProgressNotify(
    ProgressHandler handler) {
    return std::make_unique<ProgressNotifyConnection>(view_.get(), std::move(handler));
}

}  // namespace kestrino::gtk
