// Where each navigation, response and new-window request of the web view goes.
#include <utility>

#include "app/KestrinoApp.h"
#include "navigation/AuthenticationAddresses.h"
#include "navigation/FrameRules.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

using FrameRules::decideForUnknownFrame;
using FrameRules::hasScheme;
using FrameRules::isFromTheService;
using FrameRules::staysInTheWindow;

void KestrinoApp::decidePolicyForNavigationAction(
    platform::WebView& view, const platform::NavigationAction& action,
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
        const bool targetIsMainFrame = action.targetsMainFrame();
        if (NavigationPolicy::canCancelAuthentication(
                url, source ? std::optional<std::string_view>(*source) : std::nullopt,
                action.sourceFrame.isMainFrame, targetIsMainFrame)) {
            cancelAuthentication();
        }
        decisionHandler(Policy::cancel);
        return;
    }
    // A redirect never hides where its chain began (an authorize address, an outside page).
    if (action.redirectedFrom && !staysInTheWindow(*action.redirectedFrom)) {
        platform::NavigationAction start = action;
        start.requestURL = std::exchange(start.redirectedFrom, std::nullopt);
        decidePolicyForNavigationAction(view, start, std::move(decisionHandler));
        return;
    }
    if (action.targetFrameUnknown) {
        if (const auto policy = decideForUnknownFrame(action)) {
            decisionHandler(*policy);
            return;
        }
    } else if (action.targetFrame && !action.targetFrame->isMainFrame) {
        // Embedded frames load whatever they load.
        decisionHandler(Policy::allow);
        return;
    }
    // Only the user, or the workspace page itself, moves the main window: a frame's script
    // without a gesture opens nothing, starts nothing and leaves the page where it is.
    if (!action.sourceFrame.isMainFrame && !action.userGesture) {
        decisionHandler(Policy::cancel);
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
    if (staysInTheWindow(url)) {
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
    using Policy = platform::NavigationResponsePolicy;
    if (response.canShowMIMEType) {
        decisionHandler(Policy::allow);
        return;
    }
    // A file from an embedded frame is saved only when the user asked for it or the frame was
    // started by the service's own page: a third-party frame cannot queue save dialogs.
    const bool wanted =
        response.isForMainFrame || response.userGesture || isFromTheService(response.initiator);
    decisionHandler(wanted ? Policy::download : Policy::cancel);
}

platform::NewWindowAnswer KestrinoApp::createWebView(platform::WebView&,
                                                     const platform::NavigationAction& action) {
    if (!action.requestURL) {
        return platform::NewWindowAnswer::none;
    }
    const std::string& url = *action.requestURL;
    // Which frame asked is not known: only a gesture lets a page open or start anything here.
    if (!action.userGesture && !action.sourceFrame.isMainFrame) {
        return platform::NewWindowAnswer::none;
    }
    if (NavigationPolicy::isAuthorization(url)) {
        beginAuthentication(url);
        return platform::NewWindowAnswer::none;
    }
    if (NavigationPolicy::isWorkspace(url) || hasScheme(url, "blob")) {
        // The page opens in this window instead of a new one; the load passes the navigation
        // rules like any other.
        return platform::NewWindowAnswer::loadHere;
    }
    if (NavigationPolicy::external(url)) {
        platform_.desktop.openURL(url);
    }
    return platform::NewWindowAnswer::none;
}

}  // namespace kestrino
