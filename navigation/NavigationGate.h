#pragma once

#include <optional>
#include <string>

#include "navigation/NavigationFacts.h"
#include "navigation/NavigationRules.h"
#include "navigation/UserActivations.h"
#include "platform/Navigation.h"
#include "platform/NavigationDelegate.h"
#include "platform/NavigationEvents.h"

namespace kestrino {

// The facts and the rules deciding together: every engine event of the web view comes in as a
// plain value, and every decision goes out as the answer the engine waits for, with what to hand
// to another program. The controller owns one and applies the hand-offs.
//
// Gestures: the top frame's navigations hand something over only on a fresh activation of the top
// frame, a frame's only on the user's click on its link, and a file from a frame asks where to
// save only on a fresh activation of a frame; each is spent by the one thing it opened. A new
// page in the main frame starts with none, and with nothing waiting from the page before.
class NavigationGate {
public:
    using Clock = UserActivations::Clock;
    using Handoff = NavigationRules::Handoff;

    struct Decision {
        platform::NavigationAnswer answer;
        std::optional<Handoff> handoff;
        // A file a frame started, and the site it comes from when that is not the service.
        std::optional<std::string> frameFileSite;
    };
    struct ResponseDecision {
        platform::NavigationResponsePolicy policy = platform::NavigationResponsePolicy::cancel;
        std::optional<Handoff> handoff;
        std::optional<std::string> frameFileSite;
    };

    void report(const platform::NavigationReport& report, Clock::time_point now);

    Decision decideNavigation(const platform::EngineNavigation& navigation,
                              const std::optional<std::string>& shownAddress,
                              Clock::time_point now);
    ResponseDecision decideResponse(const platform::EngineResponse& response,
                                    Clock::time_point now);
    // The main frame's load failed before any response came: a navigation that waited for it
    // was the main frame's, decided now. Absent when none waited.
    std::optional<Decision> decideFailedBeforeResponse(const std::string& url,
                                                       Clock::time_point now);
    NavigationRules::NewWindowDecision decideNewWindow(
        const platform::EngineNavigation& navigation,
        const std::optional<std::string>& shownAddress, Clock::time_point now);
    // The user chose "open link" on a link.
    NavigationRules::NewWindowDecision decideChosenLink(const std::string& url);

    // The application loads this address itself (a page's request for a new window that opens
    // here instead).
    void noteOwnLoad(std::string url);

private:
    Decision decide(platform::NavigationAction action, Clock::time_point now);
    std::optional<std::string> frameFileSite(const std::optional<std::string>& initiator,
                                             const std::string& url, Clock::time_point now);

    NavigationFacts facts_;
    UserActivations activations_;
};

// The host of an address, for naming a site to the user; empty when it has none.
std::string siteOf(const std::string& url);

}  // namespace kestrino
