#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <optional>
#include <string>

#include "platform/Navigation.h"

namespace kestrino::gtk {

// WebKitGTK does not tell which frame a navigation targets, which frame started it, or whether
// the link carried the download attribute. This derives them from what the engine does show:
//
// - A click reporter, a script in an isolated world in every frame, posts each link click
//   (address, download attribute, target, whether its frame is the top one, the frame's address)
//   before the engine asks about the navigation it causes. A navigation matching a reported click
//   has exact facts and is decided at once, so a click to an outside address sends nothing there.
// - The application's own loads, reloads and history moves are main-frame navigations.
// - Any other navigation (script, form, redirect, frame source) has an unknown frame. For http and
//   https addresses the decision waits for the response, whose main-frame flag is exact; the
//   request may reach the server first. The source is then the Referer: equal to the address
//   shown (without its fragment) means the page itself started it. Other schemes have no response:
//   with a user gesture they count as the main frame's, without one as a sub-frame's.
class NavigationFacts {
public:
    struct Click {
        std::string href;
        bool download = false;
        std::string target;
        bool top = false;
        std::string frameURL;
    };

    struct Derived {
        platform::NavigationAction action;
        // False when the target frame is not known yet and the decision waits for the response.
        bool decidedNow = true;
    };

    void noteClick(Click click);
    void noteOwnLoad(const std::string& url);

    Derived derive(WebKitNavigationAction* action, bool newWindow,
                   const std::optional<std::string>& shownAddress);

    // A navigation whose decision waits for its response (or its failure).
    void defer(const platform::NavigationAction& action);
    std::optional<platform::NavigationAction> takeDeferred(const std::string& url);

private:
    std::optional<Click> takeClick(const std::string& url);

    std::deque<Click> clicks_;
    std::deque<platform::NavigationAction> deferred_;
    std::optional<std::string> ownLoad_;
};

// The click reporter's source and the names it is registered under.
inline constexpr const char* clickReporterWorld = "kestrino-navigation";
inline constexpr const char* clickReporterHandler = "kestrinoClick";
extern const char* const clickReporterScript;

}  // namespace kestrino::gtk
