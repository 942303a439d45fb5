// The web view's navigation and response decisions: the engine's signals turned into the
// platform's actions, the controller asked, its answer applied.
#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "gtk/GObjectPtr.h"
#include "gtk/NavigationReports.h"
#include "gtk/WebKitDownloadHost.h"
#include "gtk/WebKitWebViewHost.h"
#include "page/ShowableResponse.h"
#include "platform/NavigationDelegate.h"

namespace kestrino::gtk {

// Answers a page's wish for a new window. The delegate can have the request loaded in this view
// instead; with any other answer, or no delegate, nothing is loaded. The null returned in each
// case tells WebKit that no new view was made.
GtkWidget* WebKitWebViewHost::createRequested(WebKitWebView*, WebKitNavigationAction* action,
                                              gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (auto delegate = self->uiDelegate_.lock()) {
        if (delegate->newWindowRequested(*self, engineNavigation(action, true)) ==
            platform::NewWindowAnswer::loadHere) {
            // WebKit navigates this view with the page's own request (method, headers and all)
            // as an ordinary navigation, which passes the navigation rules again.
            WebKitURIRequest* uriRequest = webkit_navigation_action_get_request(action);
            // Reported before the load starts, so the delegate knows of this navigation when
            // decidePolicy later asks about it.
            self->reportOwn(platform::OwnNavigationReport::Kind::load,
                            webkit_uri_request_get_uri(uriRequest));
            webkit_web_view_load_request(self->view_.get(), uriRequest);
        }
    }
    // Kestrino never opens a second window or web view.
    return nullptr;
}

// Takes a link handed over as a bare address and asks the same question as createRequested. There
// is no page request to reuse here, so a fresh one is built from the address alone. A null address
// is ignored.
void WebKitWebViewHost::linkChosen(const char* uri) {
    auto delegate = uiDelegate_.lock();
    if (!delegate || !uri) {
        return;
    }
    if (delegate->linkChosen(*this, uri) == platform::NewWindowAnswer::loadHere) {
        GObjectPtr<WebKitURIRequest> request =
            GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(uri));
        // The address is read back from the request, so the report names what the request really
        // holds; as in createRequested, it goes out before the load.
        reportOwn(platform::OwnNavigationReport::Kind::load,
                  webkit_uri_request_get_uri(request.get()));
        webkit_web_view_load_request(view_.get(), request.get());
    }
}

void WebKitWebViewHost::report(const platform::NavigationReport& report) {
    if (auto delegate = navigationDelegate_.lock()) {
        delegate->navigationReported(*this, report);
    }
}

// A null address is reported as an empty one, since the report needs a string.
void WebKitWebViewHost::reportOwn(platform::OwnNavigationReport::Kind kind, const char* uri) {
    report(platform::OwnNavigationReport{kind, uri ? uri : ""});
}

// Receives reports posted by script in the page. A message that readNavigationReport cannot turn
// into a report is dropped without a word to the delegate.
void WebKitWebViewHost::navigationReported(WebKitUserContentManager*, JSCValue* message,
                                           gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    if (auto report = readNavigationReport(message)) {
        self->report(*report);
    }
}

// Returning TRUE tells WebKit that the decision is taken care of, so each path behind these cases
// has to use, ignore or download it. For a type not listed here FALSE leaves the decision to the
// engine's default.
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

// Settles the decision according to the delegate's answer. decideAtResponse lets the request go
// out just as allow does; the real choice is then made in decideResponse, once the headers are
// known.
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

// Handles ordinary navigations and new-window requests alike; newWindow tells the delegate which
// it is. The delegate answers during the call, so the decision is settled before this returns.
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
    auto delegate = navigationDelegate_.lock();
    // With no one to apply the navigation rules, nothing is loaded.
    if (!delegate) {
        webkit_policy_decision_ignore(decision);
        return;
    }
    const platform::EngineNavigation navigation = engineNavigation(action, newWindow);
    const platform::NavigationAnswer answer = delegate->decideNavigation(*this, navigation);
    // A main-frame redirect stopped here ends a load under way: WebKitGTK 2.50 then reports it
    // interrupted, which is no connection failure.
    if (navigation.redirect && answer.policy != platform::NavigationActionPolicy::allow &&
        answer.mainFrame) {
        mainFrameStoppedByDecision_ = true;
    }
    if (answer.policy == platform::NavigationActionPolicy::allow && answer.mainFrame) {
        // Records how the current page is about to be left, before the engine is told to go on. A
        // reload the delegate allowed in the main frame gives reload, a followed link gives
        // navigation; an allowed sub-frame load leaves the value as it was.
        leaving_ = navigation.type == platform::EngineNavigation::Type::reload
                       ? platform::PageLeaving::reload
                       : platform::PageLeaving::navigation;
    }
    applyActionPolicy(decision, answer.policy);
}

namespace {

// The response's Content-Disposition type, absent when it has none that can be read.
std::optional<std::string> dispositionType(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers =
        response ? webkit_uri_response_get_http_headers(response) : nullptr;
    char* disposition = nullptr;
    // Just the type is asked for, not the parameters: a header of attachment; filename="a.pdf"
    // gives "attachment". A missing response, missing headers, or a header that is absent or
    // cannot be parsed gives nothing.
    if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
        return std::nullopt;
    }
    // libsoup hands over an allocated string, which is freed here after it has been copied.
    GCharPtr owned(disposition);
    return std::string(disposition ? disposition : "");
}

}  // namespace

// Asks the delegate once the response headers are in and before the body is shown. As in
// decideAction, a missing delegate means the load is ignored, and the answer is applied before
// this returns.
void WebKitWebViewHost::decideResponse(WebKitResponsePolicyDecision* decision) {
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    auto delegate = navigationDelegate_.lock();
    if (!delegate) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return;
    }
    platform::EngineResponse response;
    response.url = uri ? uri : "";
    // The flag is exact here: this response tells which frame the navigation was for.
    response.mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
    // Both facts count: whether the engine can display the type, and whether the server's
    // disposition lets it be displayed.
    response.canShowMIMEType =
        canShowResponse(webkit_response_policy_decision_is_mime_type_supported(decision),
                        dispositionType(decision));
    const auto policy = delegate->decideResponse(*this, response);
    // Download and cancel both keep the response out of the main frame, so either one sets the
    // flag. A sub-frame's response leaves it alone, because the page around it stays.
    if (policy != platform::NavigationResponsePolicy::allow && response.mainFrame) {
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
    // It has to be a shared_ptr from the start, because attach calls shared_from_this.
    auto host = std::make_shared<WebKitDownloadHost>(download);
    host->attach();
    auto delegate = self->navigationDelegate_.lock();
    if (!delegate) {
        // Attached first and then cancelled, so the host receives the engine's "failed" and gives
        // up its reference to itself.
        host->cancel();
        return;
    }
    // The delegate is expected to call setDelegate on the host before WebKit asks for a
    // destination; otherwise the download is cancelled then.
    delegate->downloadStarted(*self, host);
}

}  // namespace kestrino::gtk
