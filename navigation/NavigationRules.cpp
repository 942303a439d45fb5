#include "navigation/NavigationRules.h"

#include <utility>

#include "navigation/AuthenticationAddresses.h"
#include "navigation/FrameRules.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino::NavigationRules {

namespace {

using FrameRules::hasScheme;
using FrameRules::staysInTheWindow;
using Policy = platform::NavigationActionPolicy;
using Kind = Handoff::Kind;

ActionDecision cancelWith(Kind kind, const std::string& url) {
    return ActionDecision{Policy::cancel, Handoff{kind, url}};
}

// A frame moving the top, through the user's real click on its link (the facts carry the gesture
// only then): a workspace address loads, an outside one goes to the browser or mail client, and
// nothing else, a sign-in least of all.
ActionDecision decideForFrame(const platform::NavigationAction& action) {
    const std::string& url = *action.requestURL;
    if (!action.userGesture || NavigationPolicy::isAuthorization(url)) {
        return ActionDecision{};
    }
    if (action.downloadRequested) {
        return ActionDecision{Policy::download, std::nullopt};
    }
    if (NavigationPolicy::isWorkspace(url)) {
        return ActionDecision{Policy::allow, std::nullopt};
    }
    if (NavigationPolicy::external(url)) {
        return cancelWith(Kind::openOutside, url);
    }
    return ActionDecision{};
}

}  // namespace

bool isWorkspaceDocument(const std::optional<std::string>& shownAddress) {
    // about:blank is in the main frame only when the workspace or the application put it there,
    // and so is a blob of the service's origin.
    return shownAddress && staysInTheWindow(*shownAddress);
}

ActionDecision decideAction(const platform::NavigationAction& action) {
    if (!action.requestURL) {
        return ActionDecision{};
    }
    const std::string& url = *action.requestURL;

    // The cancellation address is never loaded, whoever asks for it.
    if (url == NavigationPolicy::authenticationCancellation()) {
        const auto& source = action.sourceFrame.requestURL;
        if (NavigationPolicy::canCancelAuthentication(
                url, source ? std::optional<std::string_view>(*source) : std::nullopt,
                action.sourceFrame.isMainFrame, action.targetsMainFrame())) {
            return cancelWith(Kind::cancelAuthentication, url);
        }
        return ActionDecision{};
    }
    // A redirect never hides where its chain began (an authorize address, an outside page).
    if (action.redirectedFrom && !staysInTheWindow(*action.redirectedFrom)) {
        platform::NavigationAction start = action;
        start.requestURL = std::exchange(start.redirectedFrom, std::nullopt);
        return decideAction(start);
    }
    if (action.targetFrameUnknown) {
        return ActionDecision{FrameRules::decideForUnknownFrame(action), std::nullopt};
    }
    if (action.targetFrame && !action.targetFrame->isMainFrame) {
        // Embedded frames load whatever they load inside themselves.
        return ActionDecision{Policy::allow, std::nullopt};
    }
    const bool fromWorkspace =
        action.byApplication ||
        (action.sourceFrame.isMainFrame && isWorkspaceDocument(action.sourceFrame.requestURL));
    if (!fromWorkspace) {
        return decideForFrame(action);
    }
    if (NavigationPolicy::isAuthorization(url)) {
        if (!action.userGesture) {
            return ActionDecision{};
        }
        return cancelWith(Kind::beginAuthentication, url);
    }
    if (action.downloadRequested) {
        return ActionDecision{Policy::download, std::nullopt};
    }
    if (staysInTheWindow(url)) {
        return ActionDecision{Policy::allow, std::nullopt};
    }
    // Handed to the browser or mail client on the user's gesture; anything else is dropped.
    if (action.userGesture && NavigationPolicy::external(url)) {
        return cancelWith(Kind::openOutside, url);
    }
    return ActionDecision{};
}

NewWindowDecision decideNewWindow(const platform::NavigationAction& action, bool fromTopFrame) {
    using Answer = platform::NewWindowAnswer;
    if (!action.requestURL || !action.userGesture) {
        return NewWindowDecision{};
    }
    const std::string& url = *action.requestURL;
    if (fromTopFrame && NavigationPolicy::isAuthorization(url)) {
        return NewWindowDecision{Answer::none, Handoff{Kind::beginAuthentication, url}};
    }
    if (fromTopFrame && staysInTheWindow(url) && url != "about:blank") {
        // The page opens in this window instead of a new one; the load passes the navigation
        // rules like any other.
        return NewWindowDecision{Answer::loadHere, std::nullopt};
    }
    if (!NavigationPolicy::isAuthorization(url) && !NavigationPolicy::isWorkspace(url) &&
        NavigationPolicy::external(url)) {
        return NewWindowDecision{Answer::none, Handoff{Kind::openOutside, url}};
    }
    return NewWindowDecision{};
}

NewWindowDecision decideChosenLink(const std::string& url) {
    using Answer = platform::NewWindowAnswer;
    if (NavigationPolicy::isWorkspace(url)) {
        return NewWindowDecision{Answer::loadHere, std::nullopt};
    }
    if (!NavigationPolicy::isAuthorization(url) && NavigationPolicy::external(url)) {
        return NewWindowDecision{Answer::none, Handoff{Kind::openOutside, url}};
    }
    return NewWindowDecision{};
}

}  // namespace kestrino::NavigationRules
