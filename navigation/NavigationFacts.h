#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "platform/Navigation.h"

namespace kestrino {

// The engine's events around navigations, as plain values. The GTK layer fills them in; this unit
// derives from them the facts the navigation rules read, before any request leaves where it can.
//
// The engine (WebKitGTK 2.50 and 2.54) asks about a navigation without saying which frame it is
// for, which frame started it or whether a link asked for a download. What is derived, from what:
//
// - The main frame's own navigations (links, location, forms, meta refresh, its script clicks,
//   including download links) arrive first as a `navigate` event of the Navigation API, seen by a
//   script in an isolated world of the top frame; a report of one with the same address makes
//   the next decision a main-frame navigation started by the main frame. The event does not fire
//   in the top frame when a cross-origin frame navigates the top. WebKitGTK 2.52 reports form
//   submissions and meta refreshes only after the decision: such a report makes the navigation
//   waiting for its response the main frame's own.
// - Kestrino's own loads, reloads and history moves are main-frame navigations started by the
//   main frame.
// - A redirect and a history move carry the engine's fetch destination (Sec-Fetch-Dest, which no
//   page can set): "document" is the main frame, anything else a sub-frame. A main-frame redirect
//   keeps the facts of the navigation it continues; when that navigation waited for its response
//   (its frame was not known), the rules also see its first address.
// - A trusted click on a link whose target is the top frame makes the next decision for that
//   address a main-frame navigation with a gesture, started by the frame the link is in.
// - A trusted download request seen in a sub-frame refuses that address's download unless a
//   gesture came with it or the sub-frame shows the service's own page.
// - Anything else has an unknown target frame: the rules then allow what either frame may load and
//   decide again at the response, whose main-frame flag is exact. Such a request leaves first.
//
// Reports only ever widen what the rules see as the main frame's, never the other way round:
// no report turns a main-frame navigation into a sub-frame one. Reports are matched by address,
// only against the next decision after them, and dropped there, matched or not.
struct EngineNavigation {
    enum class Type { linkClicked, formSubmitted, backForward, reload, formResubmitted, other };

    std::string url;  // empty: the request has no address
    Type type = Type::other;
    bool userGesture = false;
    bool redirect = false;
    bool newWindow = false;
    std::optional<std::string> fetchDestination;
    std::optional<std::string> referrer;
};

// A trusted `navigate` event of the top frame (same-document moves are not reported).
struct NavigateReport {
    std::string url;
    bool userInitiated = false;
    bool download = false;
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

// What is known of a sub-frame's navigation when its response comes.
struct FrameResponseFacts {
    bool userGesture = false;
    std::optional<std::string> initiator;  // the address that started it, when the engine said
};

class NavigationFacts {
public:
    void noteNavigate(NavigateReport report);
    void noteTopLinkClick(TopLinkClickReport report);
    void noteFrameDownload(FrameDownloadReport report);
    void noteOwnLoad(std::string url);
    void noteOwnReload();
    void noteOwnHistoryMove();

    // The facts of one navigation action; `shownAddress` is the main frame's address.
    platform::NavigationAction derive(const EngineNavigation& navigation,
                                      const std::optional<std::string>& shownAddress);
    // The rules' answer to what derive gave: a main-frame load in progress keeps its facts for
    // its redirects, and a navigation decided at its response waits for it.
    void noteDecision(const platform::NavigationAction& action,
                      platform::NavigationActionPolicy policy);

    // A navigation waiting for its response (or its failure), now that the frame is known; its
    // facts are gone once taken.
    std::optional<platform::NavigationAction> takeWaiting(const std::string& url, bool mainFrame);
    FrameResponseFacts frameResponseFacts(const std::string& url) const;
    // The main frame's load reached its response, committed or failed.
    void mainFrameLoadEnded();

private:
    struct FrameNavigation {
        std::string url;
        FrameResponseFacts facts;
    };

    std::optional<platform::NavigationAction> ownNavigation(const EngineNavigation& navigation,
                                                            const platform::FrameInfo& main);

    std::deque<NavigateReport> navigateReports_;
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
