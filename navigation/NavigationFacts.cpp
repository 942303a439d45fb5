/*
 * Turns the engine's bare questions about navigations into actions that name a source frame, a
 * target frame and a gesture. Events queue up through the note methods; derive empties the report
 * queues, matches them by address and takes the first case that fits. The caller hands its answer
 * to noteDecision, which remembers the main frame's allowed load, sub-frame navigations and
 * whatever waits for a response. Redirects, late reports, takeWaiting and frameInitiator read that
 * memory, so derive, the decision and noteDecision must run in that order for one navigation.
 */
#include "navigation/NavigationFacts.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrino {

namespace {

using platform::FrameInfo;
using platform::NavigationAction;

// Without a '#', find returns npos and substr keeps the whole address. The result is a view into
// the argument, valid only as long as that text lives.
std::string_view withoutFragment(std::string_view url) {
    return url.substr(0, url.find('#'));
}

// The engine and the page's script write the same address the same way; only a fragment may be
// missing on one side.
bool sameAddress(std::string_view reported, std::string_view requested) {
    return reported == requested || withoutFragment(reported) == withoutFragment(requested);
}

// Returns a copy of the oldest matching report and empties the queue even when none matches. With
// reports for /a and /b queued, a decision about /b gets the second, and a later one about /a
// finds nothing.
template <typename Report>
std::optional<Report> takeReport(std::deque<Report>& reports, const std::string& url) {
    std::optional<Report> found;
    const auto match = std::find_if(reports.begin(), reports.end(), [&](const Report& report) {
        return sameAddress(report.url, url);
    });
    if (match != reports.end()) {
        found = *match;
    }
    // Reports speak only of the decision right after them.
    reports.clear();
    return found;
}

// Drops from the front, so the newest entries survive: a push onto 32 entries makes 33, and the
// oldest one goes.
template <typename Entry>
void keepBounded(std::deque<Entry>& entries, std::size_t most) {
    while (entries.size() > most) {
        entries.pop_front();
    }
}

}  // namespace

void NavigationFacts::noteNavigate(NavigateReport report) {
    // WebKitGTK 2.52 and later report form submissions and meta refreshes only after asking about
    // them: a navigation that waits for its response is then known to be the main frame's own.
    const auto waiting =
        std::find_if(waiting_.rbegin(), waiting_.rend(), [&](const NavigationAction& action) {
            return action.requestURL && sameAddress(report.url, *action.requestURL);
        });
    if (waiting != waiting_.rend()) {
        // The action is changed in place and stays in waiting_, so takeWaiting or a redirect later
        // sees the main frame as its source. Returning here keeps the report out of the queue,
        // where it could be matched to the next decision instead.
        waiting->sourceFrame = FrameInfo{lastShownAddress_, true};
        waiting->downloadRequested = waiting->downloadRequested || report.download;
        return;
    }
    navigateReports_.push_back(std::move(report));
    keepBounded(navigateReports_, keptEntries);
}

void NavigationFacts::noteFrameNavigate(FrameNavigateReport report) {
    frameNavigateReports_.push_back(std::move(report));
    keepBounded(frameNavigateReports_, keptEntries);
}

void NavigationFacts::noteTopLinkClick(TopLinkClickReport report) {
    clickReports_.push_back(std::move(report));
    keepBounded(clickReports_, keptEntries);
}

void NavigationFacts::noteFrameDownload(FrameDownloadReport report) {
    downloadReports_.push_back(std::move(report));
    keepBounded(downloadReports_, keptEntries);
}

// Only the latest address is held: a second own load noted before the first is decided replaces
// it.
void NavigationFacts::noteOwnLoad(std::string url) {
    ownLoad_ = std::move(url);
}

void NavigationFacts::noteOwnReload() {
    ownReload_ = true;
}

void NavigationFacts::noteOwnHistoryMove() {
    ownHistoryMove_ = true;
}

std::optional<NavigationAction> NavigationFacts::ownNavigation(const EngineNavigation& navigation,
                                                               const FrameInfo& main) {
    using Type = EngineNavigation::Type;
    // A load is matched by its exact address, fragment included, and never on a redirect. A reload
    // or history move is matched by type alone, since its marker holds no address.
    const bool own = (!navigation.redirect && ownLoad_ && *ownLoad_ == navigation.url) ||
                     (ownReload_ && navigation.type == Type::reload) ||
                     (ownHistoryMove_ && navigation.type == Type::backForward);
    if (!own) {
        return std::nullopt;
    }
    // One navigation spends one marker, the load's first. A marker left set would let a later
    // navigation of the page pass as the application's own.
    if (ownLoad_ && *ownLoad_ == navigation.url) {
        ownLoad_.reset();
    } else if (navigation.type == Type::reload) {
        ownReload_ = false;
    } else {
        ownHistoryMove_ = false;
    }
    NavigationAction action;
    action.requestURL = navigation.url;
    action.sourceFrame = main;
    action.targetFrame = main;
    action.byApplication = true;
    return action;
}

NavigationAction NavigationFacts::derive(const EngineNavigation& navigation,
                                         const std::optional<std::string>& shownAddress) {
    const FrameInfo main{shownAddress, true};
    lastShownAddress_ = shownAddress;
    // All four queues are emptied before any early return, so reports expire on an empty address,
    // a new window or an own load too. Moved below those returns, an old report could attach
    // itself to a later navigation.
    const auto navigate = takeReport(navigateReports_, navigation.url);
    const auto frameNavigate = takeReport(frameNavigateReports_, navigation.url);
    const auto click = takeReport(clickReports_, navigation.url);
    const auto frameDownload = takeReport(downloadReports_, navigation.url);

    NavigationAction action;
    if (navigation.url.empty()) {
        action.targetFrame = main;
        return action;
    }
    action.requestURL = navigation.url;

    if (navigation.newWindow) {
        // Which frame asked is not known; the engine's flag says a gesture came before it, which
        // the caller checks against the user's activations.
        action.sourceFrame = FrameInfo{std::nullopt, false};
        action.userGesture = navigation.userGesture;
        return action;
    }
    if (auto own = ownNavigation(navigation, main)) {
        return *own;
    }

    // The destination counts only for redirects and history moves; for other navigations it is
    // ignored and the reports decide.
    const bool exactDestination =
        navigation.fetchDestination &&
        (navigation.redirect || navigation.type == EngineNavigation::Type::backForward);
    if (exactDestination && *navigation.fetchDestination != "document") {
        action.sourceFrame = FrameInfo{navigation.referrer, false};
        action.targetFrame = FrameInfo{std::nullopt, false};
        return action;
    }
    if (exactDestination && navigation.redirect) {
        action.targetFrame = main;
        if (mainFrameLoad_) {
            // It continues the main frame's load in progress, and only that load's gesture.
            action.sourceFrame = mainFrameLoad_->sourceFrame;
            action.userGesture = mainFrameLoad_->userGesture;
            action.byApplication = mainFrameLoad_->byApplication;
            return action;
        }
        // It continues a navigation that waited for its response. Only one that a trusted report
        // claimed as the main frame's own can be told; any other start is a cross-site frame's.
        const auto claimed = std::find_if(
            waiting_.rbegin(), waiting_.rend(),
            [](const NavigationAction& waiting) { return waiting.sourceFrame.isMainFrame; });
        if (claimed != waiting_.rend()) {
            action.redirectedFrom = claimed->requestURL;
            action.sourceFrame = claimed->sourceFrame;
            // The base() of a reverse iterator lies one past its element, hence the step: for the
            // last of three entries, claimed.base() is position 3 and next(claimed).base() is
            // position 2. The erase comes after the copies because it invalidates claimed.
            waiting_.erase(std::next(claimed).base());
        } else {
            action.sourceFrame = FrameInfo{navigation.referrer, false};
        }
        return action;
    }
    if (exactDestination) {
        // A history move of the main frame returns to an entry it showed.
        action.sourceFrame = main;
        action.targetFrame = main;
        return action;
    }
    // This report outranks a click for the same address, so the source is then the main frame and
    // the gesture is left to the caller.
    if (navigate) {
        action.sourceFrame = main;
        action.targetFrame = main;
        action.downloadRequested = navigate->download;
        return action;
    }
    if (click) {
        action.sourceFrame = click->fromTopFrame ? main : FrameInfo{click->frameURL, false};
        action.targetFrame = main;
        // The trusted click is the gesture; the engine must agree that one led here.
        action.userGesture = !click->fromTopFrame && navigation.userGesture;
        action.downloadRequested = click->download;
        return action;
    }
    if (frameNavigate) {
        action.sourceFrame = FrameInfo{frameNavigate->frameURL, false};
        action.targetFrame = FrameInfo{std::nullopt, false};
        return action;
    }
    // The target is written as a sub-frame but flagged unknown, until takeWaiting puts the real
    // one in its place.
    action.targetFrameUnknown = true;
    action.targetFrame = FrameInfo{std::nullopt, false};
    if (frameDownload) {
        action.sourceFrame = FrameInfo{frameDownload->frameURL, false};
        action.downloadRequested = true;
    } else {
        action.sourceFrame = FrameInfo{navigation.referrer, false};
    }
    return action;
}

void NavigationFacts::noteDecision(const NavigationAction& action,
                                   platform::NavigationActionPolicy policy) {
    using Policy = platform::NavigationActionPolicy;
    // An empty address has no requestURL and a new window has no targetFrame, so neither leaves a
    // trace here.
    if (!action.requestURL || !action.targetFrame) {
        return;
    }
    if (action.targetsMainFrame()) {
        // Any other answer leaves the load in progress as it was, so refusing a second navigation
        // does not lose the facts the first one's redirects need.
        if (policy == Policy::allow) {
            mainFrameLoad_ = action;
        }
        return;
    }
    if (policy == Policy::decideAtResponse) {
        waiting_.push_back(action);
        keepBounded(waiting_, keptEntries);
    }
    if (policy == Policy::allow || policy == Policy::decideAtResponse) {
        frameNavigations_.push_back(
            FrameNavigation{*action.requestURL, action.sourceFrame.requestURL});
        keepBounded(frameNavigations_, keptEntries);
    }
}

std::optional<NavigationAction> NavigationFacts::takeWaiting(const std::string& url,
                                                             bool mainFrame) {
    // Several waiting requests for one address are alike to the rules; the oldest goes first.
    const auto entry = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const NavigationAction& a) { return a.requestURL == url; });
    if (entry == waiting_.end()) {
        return std::nullopt;
    }
    NavigationAction action = std::move(*entry);
    waiting_.erase(entry);
    // The response settles the frame, so the rules can run again on a known target. The
    // sourceFrame stays untouched and keeps a claim made by noteNavigate.
    action.targetFrameUnknown = false;
    action.targetFrame = FrameInfo{std::nullopt, mainFrame};
    return action;
}

// Searches from the newest entry, so a repeated address yields its latest initiator. The result is
// absent both when nothing was recorded and when the recorded source had no address.
std::optional<std::string> NavigationFacts::frameInitiator(const std::string& url) const {
    const auto entry =
        std::find_if(frameNavigations_.rbegin(), frameNavigations_.rend(),
                     [&](const FrameNavigation& navigation) { return navigation.url == url; });
    return entry == frameNavigations_.rend() ? std::nullopt : entry->initiator;
}

void NavigationFacts::mainFrameLoadEnded() {
    mainFrameLoad_.reset();
}

// The markers for own loads, reloads and history moves outlive the page, since each is spent by
// the navigation it announces.
void NavigationFacts::pageReplaced() {
    mainFrameLoad_.reset();
    waiting_.clear();
    frameNavigations_.clear();
    navigateReports_.clear();
    frameNavigateReports_.clear();
    clickReports_.clear();
    downloadReports_.clear();
}

}  // namespace kestrino
