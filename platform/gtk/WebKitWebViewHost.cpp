#include "platform/gtk/WebKitWebViewHost.h"

#include <adwaita.h>
#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/NavigationDelegate.h"
#include "platform/gtk/NavigationReports.h"
#include "platform/gtk/PageContextMenu.h"
#include "platform/gtk/RenderingConfiguration.h"
#include "platform/gtk/WebKitDownloadHost.h"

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
    g_signal_connect(view_.get(), "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                                    gpointer) -> gboolean {
                         trimPageContextMenu(menu);
                         return FALSE;
                     }),
                     nullptr);
}

WebKitWebViewHost::~WebKitWebViewHost() {
    stopLoadTimeout();
    if (styleFollowed_) {
        g_signal_handlers_disconnect_by_data(adw_style_manager_get_default(), view_.get());
    }
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_.get()),
                                         this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_.get()), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(session_.get(), this);
}

void WebKitWebViewHost::setAllowsBackForwardNavigationGestures(bool allowed) {
    webkit_settings_set_enable_back_forward_navigation_gestures(
        webkit_web_view_get_settings(view_.get()), allowed);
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

void WebKitWebViewHost::setUnderPageBackgroundToWindowBackground() {
    // WebKitGTK 2.54 without acceleration, once the view was covered (a dialog drawn inside the
    // window) and a focused field is drawn again, keeps only that field of a transparent view:
    // the rest of the page shows the window through it. There the window's colour is painted,
    // opaque, following the light and dark styles.
    if (webkit_get_major_version() > 2 || webkit_get_minor_version() >= 54) {
        AdwStyleManager* manager = adw_style_manager_get_default();
        paintWindowBackground(view_.get(), adw_style_manager_get_dark(manager));
        g_signal_connect(manager, "notify::dark", G_CALLBACK(styleChanged), view_.get());
        styleFollowed_ = true;
        return;
    }
    // The view draws the page on the window's own background, so uncovered areas match the
    // window in light and dark styles alike.
    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_.get(), &transparent);
}

void WebKitWebViewHost::loadRequest(const platform::URLRequest& request) {
    // WebKitGTK's requests carry neither a cache policy nor a timeout (2.50 to 2.54): the
    // protocol's caching is WebKit's normal behaviour, and the timeout is kept here.
    GObjectPtr<WebKitURIRequest> uriRequest =
        GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(request.url.c_str()));
    facts_.noteOwnLoad(webkit_uri_request_get_uri(uriRequest.get()));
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
            self->facts_.mainFrameLoadEnded();
            break;
        case WEBKIT_LOAD_FINISHED:
            // WebKitGTK 2.50 reports every load finished, failed ones too: only one that no
            // failure came for is.
            if (!self->loadFailed_) {
                if (auto delegate = self->navigationDelegate_.lock()) {
                    delegate->didFinishNavigation(*self);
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
    self->facts_.mainFrameLoadEnded();
    bool reported = true;
    // A navigation that waited for a response that never came was the main frame's (only the
    // main frame reports failures here): decide it now, so an outside address that cannot be
    // reached from here still opens in the browser, and show no failure for it.
    if (uri && !self->decideWaiting(uri, true, nullptr)) {
        reported = false;
    }
    platform::NavigationError failure{platform::NavigationFailure::failed,
                                      error && error->message ? error->message : ""};
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
        self->mainFrameStoppedByDecision_) {
        reported = false;
    } else if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        // Stopping a load that outlived its time-out also reports a cancellation.
        failure.failure = self->loadTimedOut_ ? platform::NavigationFailure::timedOut
                                              : platform::NavigationFailure::cancelled;
    }
    self->mainFrameStoppedByDecision_ = false;
    self->stopLoadTimeout();
    self->loadTimedOut_ = false;
    if (reported) {
        if (auto delegate = self->navigationDelegate_.lock()) {
            if (event == WEBKIT_LOAD_COMMITTED) {
                delegate->didFailNavigation(*self, failure);
            } else {
                delegate->didFailProvisionalNavigation(*self, failure);
            }
        }
    }
    // Returning TRUE keeps WebKit (2.50) from drawing its own English error page; the
    // application shows its own failure view.
    return TRUE;
}

GtkWidget* WebKitWebViewHost::createRequested(WebKitWebView*, WebKitNavigationAction* action,
                                              gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (auto delegate = self->uiDelegate_.lock()) {
        const platform::NavigationAction request =
            self->facts_.derive(engineNavigation(action, true), self->url());
        if (delegate->createWebView(*self, request) == platform::NewWindowAnswer::loadHere) {
            // WebKit navigates this view with the page's own request (method, headers and all)
            // as an ordinary navigation, which passes the navigation rules again.
            WebKitURIRequest* uriRequest = webkit_navigation_action_get_request(action);
            self->facts_.noteOwnLoad(webkit_uri_request_get_uri(uriRequest));
            webkit_web_view_load_request(self->view_.get(), uriRequest);
        }
    }
    // Kestrino never opens a second window or web view.
    return nullptr;
}

void WebKitWebViewHost::setNavigationDelegate(
    std::weak_ptr<platform::NavigationDelegate> delegate) {
    navigationDelegate_ = std::move(delegate);
}

void WebKitWebViewHost::setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) {
    uiDelegate_ = std::move(delegate);
}

void WebKitWebViewHost::navigationReported(WebKitUserContentManager*, JSCValue* message,
                                           gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    auto report = readNavigationReport(message);
    if (!report) {
        return;
    }
    std::visit(
        [self](auto&& value) {
            using Report = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Report, NavigateReport>) {
                self->facts_.noteNavigate(std::move(value));
            } else if constexpr (std::is_same_v<Report, TopLinkClickReport>) {
                self->facts_.noteTopLinkClick(std::move(value));
            } else {
                self->facts_.noteFrameDownload(std::move(value));
            }
        },
        std::move(*report));
}

gboolean WebKitWebViewHost::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            self->decideAction(decision, false);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            self->decideAction(decision, true);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            self->decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
            return TRUE;
    }
    return FALSE;
}

platform::NavigationActionPolicy WebKitWebViewHost::askAction(
    const platform::NavigationAction& action) {
    auto delegate = navigationDelegate_.lock();
    if (!delegate) {
        return platform::NavigationActionPolicy::cancel;
    }
    // The answer must come before the call returns; one that does not counts as cancel, and a
    // late one lands in the shared slot, harmlessly.
    auto answer = std::make_shared<std::optional<platform::NavigationActionPolicy>>();
    delegate->decidePolicyForNavigationAction(
        *this, action,
        platform::CompletionHandler<platform::NavigationActionPolicy>(
            [answer](platform::NavigationActionPolicy policy) { *answer = policy; }));
    return answer->value_or(platform::NavigationActionPolicy::cancel);
}

void WebKitWebViewHost::applyActionPolicy(WebKitPolicyDecision* decision,
                                          platform::NavigationActionPolicy policy) {
    switch (policy) {
        case platform::NavigationActionPolicy::allow:
        case platform::NavigationActionPolicy::decideAtResponse:
            webkit_policy_decision_use(decision);
            return;
        case platform::NavigationActionPolicy::download:
            webkit_policy_decision_download(decision);
            return;
        case platform::NavigationActionPolicy::cancel:
            webkit_policy_decision_ignore(decision);
            return;
    }
}

void WebKitWebViewHost::decideAction(WebKitPolicyDecision* decision, bool newWindow) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // The engine's own document for srcdoc frames.
    if (!newWindow && uri && g_str_equal(uri, "about:srcdoc")) {
        webkit_policy_decision_use(decision);
        return;
    }
    const EngineNavigation navigation = engineNavigation(action, newWindow);
    const platform::NavigationAction derived = facts_.derive(navigation, url());
    const platform::NavigationActionPolicy policy = askAction(derived);
    facts_.noteDecision(derived, policy);
    // A main-frame redirect stopped here ends a load under way: WebKitGTK 2.50 then reports it
    // interrupted, which is no connection failure.
    if (navigation.redirect && policy != platform::NavigationActionPolicy::allow &&
        derived.targetsMainFrame()) {
        mainFrameStoppedByDecision_ = true;
    }
    if (policy == platform::NavigationActionPolicy::allow && derived.targetsMainFrame()) {
        leaving_ = navigation.type == EngineNavigation::Type::reload
                       ? platform::PageLeaving::reload
                       : platform::PageLeaving::navigation;
    }
    applyActionPolicy(decision, policy);
}

bool WebKitWebViewHost::decideWaiting(const std::string& url, bool mainFrame,
                                      WebKitPolicyDecision* decision) {
    auto waiting = facts_.takeWaiting(url, mainFrame);
    if (!waiting) {
        return true;
    }
    const platform::NavigationActionPolicy policy = askAction(*waiting);
    if (policy == platform::NavigationActionPolicy::allow) {
        return true;
    }
    if (decision) {
        mainFrameStoppedByDecision_ = mainFrame;
        applyActionPolicy(decision, policy);
    }
    return false;
}

namespace {

// WebKit says it can show a type it can render, text/csv included, even when the server sends the
// file as an attachment; shown, such a file would replace the workspace page. A response the
// server marks for saving counts as one the view cannot show.
bool canShow(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) {
        return false;
    }
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers =
        response ? webkit_uri_response_get_http_headers(response) : nullptr;
    if (!headers) {
        return true;
    }
    char* disposition = nullptr;
    if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
        return true;
    }
    GCharPtr owned(disposition);
    return g_ascii_strcasecmp(disposition, "attachment") != 0;
}

}  // namespace

void WebKitWebViewHost::decideResponse(WebKitResponsePolicyDecision* decision) {
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // The flag is exact here: this response tells which frame the navigation was for.
    const bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
    if (mainFrame) {
        facts_.mainFrameLoadEnded();
    }
    if (uri && !decideWaiting(uri, mainFrame, WEBKIT_POLICY_DECISION(decision))) {
        return;
    }
    auto delegate = navigationDelegate_.lock();
    if (!delegate) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return;
    }
    platform::NavigationResponse response;
    response.canShowMIMEType = canShow(decision);
    response.isForMainFrame = mainFrame;
    if (!mainFrame && uri) {
        const FrameResponseFacts frame = facts_.frameResponseFacts(uri);
        response.userGesture = frame.userGesture;
        response.initiator = frame.initiator;
    }
    auto answer = std::make_shared<std::optional<platform::NavigationResponsePolicy>>();
    delegate->decidePolicyForNavigationResponse(
        *this, response,
        platform::CompletionHandler<platform::NavigationResponsePolicy>(
            [answer](platform::NavigationResponsePolicy policy) { *answer = policy; }));
    const auto policy = answer->value_or(platform::NavigationResponsePolicy::cancel);
    if (policy != platform::NavigationResponsePolicy::allow && response.isForMainFrame) {
        mainFrameStoppedByDecision_ = true;
    }
    switch (policy) {
        case platform::NavigationResponsePolicy::allow:
            webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
            return;
        case platform::NavigationResponsePolicy::download:
            webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
            return;
        case platform::NavigationResponsePolicy::cancel:
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
            return;
    }
}

void WebKitWebViewHost::downloadStarted(WebKitNetworkSession*, WebKitDownload* download,
                                        gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    // The session is shared; only this view's downloads are this view's.
    if (webkit_download_get_web_view(download) != self->view_.get()) {
        return;
    }
    auto host = std::make_shared<WebKitDownloadHost>(download);
    host->attach();
    auto delegate = self->navigationDelegate_.lock();
    if (!delegate) {
        host->cancel();
        return;
    }
    delegate->navigationDidBecomeDownload(*self, host);
}

gboolean WebKitWebViewHost::scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    auto delegate = self->uiDelegate_.lock();
    // Every kind is answered here (TRUE), so WebKit never draws its own English dialog (2.50).
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
            if (!delegate) {
                return TRUE;
            }
            // The page waits until the dialog is closed; keep it until the sheet is answered.
            webkit_script_dialog_ref(dialog);
            auto release = [dialog](std::optional<bool> confirmed) {
                if (confirmed) {
                    webkit_script_dialog_confirm_set_confirmed(dialog, *confirmed);
                }
                webkit_script_dialog_close(dialog);
                webkit_script_dialog_unref(dialog);
            };
            const char* text = webkit_script_dialog_get_message(dialog);
            const std::string message = text ? text : "";
            if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_ALERT) {
                delegate->runJavaScriptAlertPanel(
                    *self, message,
                    platform::CompletionHandler<>([release] { release(std::nullopt); },
                                                  [release] { release(std::nullopt); }));
            } else {
                delegate->runJavaScriptConfirmPanel(
                    *self, message,
                    platform::CompletionHandler<bool>([release](bool ok) { release(ok); },
                                                      [release] { release(false); }));
            }
            return TRUE;
        }
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // No panel: the page gets null, as from a cancelled prompt.
            return TRUE;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: {
            if (!delegate) {
                webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
                return TRUE;
            }
            // An answer given before the handler returns is set as it is; the dialog must then
            // not be closed (WebKitGTK 2.50 frees it once more after the handler). A later one
            // closes the dialog the engine waits on. Staying is the answer when none comes.
            struct Answer {
                bool pending = true;
                std::optional<bool> leave;
            };
            auto state = std::make_shared<Answer>();
            auto answer = [dialog, state](bool leave) {
                if (state->pending) {
                    state->leave = leave;
                    return;
                }
                webkit_script_dialog_confirm_set_confirmed(dialog, leave);
                webkit_script_dialog_close(dialog);
                webkit_script_dialog_unref(dialog);
            };
            delegate->runBeforeUnloadConfirmPanel(
                *self, self->leaving_,
                platform::CompletionHandler<bool>(answer, [answer] { answer(false); }));
            state->pending = false;
            if (state->leave) {
                webkit_script_dialog_confirm_set_confirmed(dialog, *state->leave);
            } else {
                webkit_script_dialog_ref(dialog);
            }
            return TRUE;
        }
    }
    return TRUE;
}

gboolean WebKitWebViewHost::fileChooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                        gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    auto delegate = self->uiDelegate_.lock();
    if (!delegate) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }
    g_object_ref(request);
    auto answer = [request](std::optional<std::vector<std::filesystem::path>> chosen) {
        if (chosen) {
            std::vector<std::string> paths;
            for (const auto& path : *chosen) {
                paths.push_back(path.string());
            }
            std::vector<const char*> list;
            for (const auto& path : paths) {
                list.push_back(path.c_str());
            }
            list.push_back(nullptr);
            webkit_file_chooser_request_select_files(request, list.data());
        } else {
            webkit_file_chooser_request_cancel(request);
        }
        g_object_unref(request);
    };
    // WebKitGTK (2.50) does not say whether the input takes folders (webkitdirectory); it never
    // does here.
    const platform::OpenPanelParameters parameters{
        static_cast<bool>(webkit_file_chooser_request_get_select_multiple(request)), false};
    delegate->runOpenPanel(
        *self, parameters,
        platform::CompletionHandler<std::optional<std::vector<std::filesystem::path>>>(
            answer, [answer] { answer(std::nullopt); }));
    return TRUE;
}

void WebKitWebViewHost::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (auto delegate = self->navigationDelegate_.lock()) {
        delegate->webContentProcessDidTerminate(*self);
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
    facts_.noteOwnReload();
    webkit_web_view_reload(view_.get());
}
void WebKitWebViewHost::goBack() {
    facts_.noteOwnHistoryMove();
    webkit_web_view_go_back(view_.get());
}
void WebKitWebViewHost::goForward() {
    facts_.noteOwnHistoryMove();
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

double WebKitWebViewHost::estimatedProgress() const {
    return webkit_web_view_get_estimated_load_progress(view_.get());
}

std::unique_ptr<platform::ObservationToken> WebKitWebViewHost::observeEstimatedProgress(
    ProgressObserver observer) {
    return std::make_unique<ProgressObservation>(view_.get(), std::move(observer));
}

}  // namespace kestrino::gtk
