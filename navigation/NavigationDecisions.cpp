// Where each navigation, response and new-window request of the web view goes.
#include "app/KestrinoApp.h"
#include "navigation/AddressScan.h"
#include "navigation/AuthorizationURLs.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/URLComponents.h"

namespace kestrino {

namespace {

bool hasScheme(const std::string& url, std::string_view scheme) {
    return AddressScan::startsWithScheme(url, scheme) && isURIReference(url);
}

}  // namespace

void KestrinoApp::decidePolicyForNavigationAction(
    platform::WebView&, const platform::NavigationAction& action,
    platform::CompletionHandler<platform::NavigationActionPolicy> decisionHandler) {
    using Policy = platform::NavigationActionPolicy;
    if (!action.requestURL) {
        decisionHandler(Policy::cancel);
        return;
    }
    const std::string& url = *action.requestURL;

    // The cancellation address is never loaded, whoever asks for it.
    if (url == NavigationPolicy::authenticationCancellation()) {
        const auto& source = action.sourceFrame.requestURL;
        const bool targetIsMainFrame = action.targetFrame && action.targetFrame->isMainFrame;
        if (NavigationPolicy::canCancelAuthentication(
                url, source ? std::optional<std::string_view>(*source) : std::nullopt,
                action.sourceFrame.isMainFrame, targetIsMainFrame)) {
            cancelAuthentication();
        }
        decisionHandler(Policy::cancel);
        return;
    }
    // Embedded frames load whatever they load.
    if (action.targetFrame && !action.targetFrame->isMainFrame) {
        decisionHandler(Policy::allow);
        return;
    }
    if (NavigationPolicy::isAuthorization(url)) {
        decisionHandler(Policy::cancel);
        beginAuthentication(url);
        return;
    }
    if (action.shouldPerformDownload) {
        decisionHandler(Policy::download);
        return;
    }
    if (NavigationPolicy::isWorkspace(url) || hasScheme(url, "blob") || url == "about:blank") {
        decisionHandler(Policy::allow);
        return;
    }
    // Handed to the browser or mail client first; anything else is dropped.
    if (NavigationPolicy::external(url)) {
        platform_.desktop.openURL(url);
    }
    decisionHandler(Policy::cancel);
}

void KestrinoApp::decidePolicyForNavigationResponse(
    platform::WebView&, const platform::NavigationResponse& response,
    platform::CompletionHandler<platform::NavigationResponsePolicy> decisionHandler) {
    decisionHandler(response.canShowMIMEType ? platform::NavigationResponsePolicy::allow
                                             : platform::NavigationResponsePolicy::download);
}

void KestrinoApp::createWebView(platform::WebView& requester,
                                const platform::NavigationAction& action) {
    if (!action.requestURL) {
        return;
    }
    const std::string& url = *action.requestURL;
    if (NavigationPolicy::isAuthorization(url)) {
        beginAuthentication(url);
        return;
    }
    if (NavigationPolicy::isWorkspace(url) || hasScheme(url, "blob")) {
        // The page opens in this window instead of a new one; the load passes the navigation
        // rules like any other.
        requester.loadActionRequest(action);
        return;
    }
    if (NavigationPolicy::external(url)) {
        platform_.desktop.openURL(url);
    }
}

}  // namespace kestrino
