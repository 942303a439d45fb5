#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "platform/Navigation.h"
#include "platform/NavigationEvents.h"

namespace kestrino {

using platform::EngineNavigation;
using platform::FrameDownloadReport;
using platform::FrameNavigateReport;
using platform::NavigateReport;
using platform::TopLinkClickReport;

// Derives, from the engine's events, the facts the navigation rules read, before any request
// leaves where it can.
//
// The engine (WebKitGTK 2.50 and 2.54) asks about a navigation without saying which frame it is
// for, which frame started it or whether a link asked for a download. What is derived, from what:
//
// - The main frame's own navigations (links, location, forms, meta refresh, its script clicks,
//   including download links) arrive first as a `navigate` event of the Navigation API, seen by a
//   script in an isolated world of the top frame; a report of one with the same address makes
//   the next decision a main-frame navigation started by the main frame. The event does not fire
//   in the top frame when a cross-origin frame navigates the top. WebKitGTK 2.52 and later report
//   form submissions and meta refreshes only after the decision: such a report claims the
//   navigation waiting for its response as the main frame's own.
// - The application's own loads, reloads and history moves are main-frame navigations started by
//   the main frame.
// - A redirect and a history move carry the engine's fetch destination: "document" is the main
//   frame, anything else a sub-frame. A main-frame redirect keeps the facts of the main frame's
//   load in progress; without one it continues the latest waiting navigation that a trusted report
//   claimed, and otherwise one whose start is not known, which is a cross-site frame's as far as
//   the rules go. A redirect never takes a gesture from anything but the load it continues.
// - A trusted click on a link whose target is the top frame makes the next decision for that
//   address a main-frame navigation with a gesture, started by the frame the link is in. The
//   click is the gesture, spent by that one decision.
// - A trusted `navigate` event of a sub-frame makes the next decision for that address the
//   sub-frame's own.
// - A trusted download request seen in a sub-frame is a download started by that frame.
// - Anything else has an unknown target frame and an unknown initiator, and no gesture: the rules
//   treat it as a cross-site frame's and decide again at the response, whose main-frame flag is
//   exact.
//
// Reports are matched by address, only against the next decision after them, and dropped there,
// matched or not. Nothing is kept across a page load: the main frame's response drops what waits.
class NavigationFacts {
public:
    void noteNavigate(NavigateReport report);
    void noteFrameNavigate(FrameNavigateReport report);
    void noteTopLinkClick(TopLinkClickReport report);
    void noteFrameDownload(FrameDownloadReport report);
    void noteOwnLoad(std::string url);
    void noteOwnReload();
    void noteOwnHistoryMove();

    // The facts of one navigation action; `shownAddress` is the main frame's address. A
    // main-frame navigation of the main frame's own carries no gesture here: the caller knows the
    // user's activations.
    platform::NavigationAction derive(const EngineNavigation& navigation,
                                      const std::optional<std::string>& shownAddress);
    // The rules' answer to what derive gave: a main-frame load in progress keeps its facts for
    // its redirects, and a navigation decided at its response waits for it.
    void noteDecision(const platform::NavigationAction& action,
                      platform::NavigationActionPolicy policy);

    // A navigation waiting for its response (or its failure), now that the frame is known; its
    // facts are gone once taken.
    std::optional<platform::NavigationAction> takeWaiting(const std::string& url, bool mainFrame);
    // The address that started a sub-frame's navigation, when the engine said.
    std::optional<std::string> frameInitiator(const std::string& url) const;
    // The main frame's load reached its response, committed or failed.
    void mainFrameLoadEnded();
    // A new page replaced the main frame's document: nothing of the old one speaks for it.
    void pageReplaced();

private:
    struct FrameNavigation {
        std::string url;
        std::optional<std::string> initiator;
    };

    std::optional<platform::NavigationAction> ownNavigation(const EngineNavigation& navigation,
                                                            const platform::FrameInfo& main);

    std::deque<NavigateReport> navigateReports_;
    std::deque<FrameNavigateReport> frameNavigateReports_;
    std::deque<TopLinkClickReport> clickReports_;
    std::deque<FrameDownloadReport> downloadReports_;
    std::optional<std::string> ownLoad_;
    std::optional<std::string> lastShownAddress_;
    bool ownReload_ = false;
    bool ownHistoryMove_ = false;
    std::optional<platform::NavigationAction> mainFrameLoad_;
    std::deque<platform::NavigationAction> waiting_;
    std::deque<FrameNavigation> frameNavigations_;
    // The engine drops navigations without telling; old entries belong to those.
    static constexpr std::size_t keptEntries = 32;
};

}  // namespace kestrino
