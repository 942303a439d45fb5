#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/Navigation.h"

namespace kestrino::platform {

// The engine's events around navigations, as plain values: what the GTK layer sees, nothing
// derived. The controller derives from them which frame navigates and who asked.

// A navigation the engine asks about before its request leaves.
struct EngineNavigation {
    enum class Type { linkClicked, formSubmitted, backForward, reload, formResubmitted, other };

    std::string url;  // empty: the request has no address
    Type type = Type::other;
    bool userGesture = false;  // the engine's own flag; it outlives the event that set it
    bool redirect = false;
    bool newWindow = false;
    std::optional<std::string> fetchDestination;  // Sec-Fetch-Dest, which no page can set
    std::optional<std::string> referrer;          // the initiator's address or origin
};

// The main frame's response to a navigation: the flag is exact here.
struct EngineResponse {
    std::string url;
    bool mainFrame = false;
    bool canShowMIMEType = false;
};

// Reports of trusted events, from a script in an isolated world of every frame (out of the
// page's reach), and of what the GTK layer itself did to the view.

// A trusted `navigate` event of the top frame (same-document moves are not reported).
struct NavigateReport {
    std::string url;
    bool userInitiated = false;
    bool download = false;
};

// A trusted `navigate` event of a sub-frame: the frame navigates itself.
struct FrameNavigateReport {
    std::string url;
    std::string frameURL;
};

// A trusted click on a link whose target is the top frame, in the top frame or a sub-frame.
struct TopLinkClickReport {
    std::string url;
    bool download = false;
    std::string frameURL;
    bool fromTopFrame = false;
};

// A trusted download request seen in a sub-frame.
struct FrameDownloadReport {
    std::string url;
    std::string frameURL;
};

// A trusted press of a pointer button or a key in a frame: the user's activation.
struct ActivationReport {
    bool fromTopFrame = false;
    std::string frameURL;
};

// A load, reload or history move the application itself asked the view for.
struct OwnNavigationReport {
    enum class Kind { load, reload, historyMove };
    Kind kind = Kind::load;
    std::string url;  // for a load: the address as the engine writes it
};

// The main frame's load reached its response, committed or failed.
struct MainFrameLoadEndedReport {};

using NavigationReport =
    std::variant<NavigateReport, FrameNavigateReport, TopLinkClickReport, FrameDownloadReport,
                 ActivationReport, OwnNavigationReport, MainFrameLoadEndedReport>;

// The answer to a navigation: its policy, and whether the main frame is known to navigate.
struct NavigationAnswer {
    NavigationActionPolicy policy = NavigationActionPolicy::cancel;
    bool mainFrame = false;
};

}  // namespace kestrino::platform
