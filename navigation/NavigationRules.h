#pragma once

#include <optional>
#include <string>

#include "platform/Navigation.h"
#include "platform/NavigationDelegate.h"

// Where each navigation and new-window request goes, given its facts: pure functions whose
// answers name what to hand to another program, which the controller then does.
//
// Who may steer the window: the workspace's own top document (a workspace address, or a blob of
// the service's origin or about:blank that it or the application loaded) and the user. A frame
// replaces the main document only through the user's real click on its link to a workspace
// address, never starts a sign-in, and hands an outside address to the browser only on such a
// click. What hands something to another program needs a fresh gesture, which `userGesture` says
// and which the caller spends on the hand-off.
namespace kestrino::NavigationRules {

struct Handoff {
    enum class Kind { openOutside, beginAuthentication, cancelAuthentication };
    Kind kind = Kind::openOutside;
    std::string url;

    // Whether it spends the gesture that led to it.
    bool spendsGesture() const { return kind != Kind::cancelAuthentication; }
    bool operator==(const Handoff&) const = default;
};

struct ActionDecision {
    platform::NavigationActionPolicy policy = platform::NavigationActionPolicy::cancel;
    std::optional<Handoff> handoff;
};

struct NewWindowDecision {
    platform::NewWindowAnswer answer = platform::NewWindowAnswer::none;
    std::optional<Handoff> handoff;
};

// The main frame shows the workspace's own document.
bool isWorkspaceDocument(const std::optional<std::string>& shownAddress);

ActionDecision decideAction(const platform::NavigationAction& action);

// A request for a new window; `fromTopFrame` says the gesture behind it was the top frame's.
NewWindowDecision decideNewWindow(const platform::NavigationAction& action, bool fromTopFrame);

// The user chose "open link" on a link: their gesture for that address alone.
NewWindowDecision decideChosenLink(const std::string& url);

}  // namespace kestrino::NavigationRules
