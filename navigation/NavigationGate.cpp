/*
 * Answers the engine's navigation questions by joining derived facts, the rules and the user's
 * recent activations. A question goes through facts_.derive into decide, which settles the
 * gesture, asks the rules, spends the activation used and records the answer back in facts_. What
 * was left for the response returns through takeWaiting and passes decide a second time. Both
 * members are shared by all these steps, so reports must arrive before the decision they describe.
 */
#include "navigation/NavigationGate.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "navigation/FrameRules.h"
#include "navigation/URLComponents.h"

namespace kestrino {

namespace {

using platform::NavigationActionPolicy;
using platform::NavigationResponsePolicy;

}  // namespace

std::string siteOf(const std::string& url) {
    // A blob's address holds the origin that made it.
    const std::string inner = url.starts_with("blob:") ? url.substr(5) : url;
    const auto parsed = parseURL(inner);
    return parsed && parsed->host ? *parsed->host : std::string();
}

void NavigationGate::report(const platform::NavigationReport& report, Clock::time_point now) {
    std::visit(
        [&](const auto& value) {
            using Report = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Report, platform::NavigateReport>) {
                facts_.noteNavigate(value);
            } else if constexpr (std::is_same_v<Report, platform::FrameNavigateReport>) {
                facts_.noteFrameNavigate(value);
            } else if constexpr (std::is_same_v<Report, platform::TopLinkClickReport>) {
                facts_.noteTopLinkClick(value);
            } else if constexpr (std::is_same_v<Report, platform::FrameDownloadReport>) {
                facts_.noteFrameDownload(value);
            } else if constexpr (std::is_same_v<Report, platform::ActivationReport>) {
                activations_.note(value.fromTopFrame, now);
            } else if constexpr (std::is_same_v<Report, platform::OwnNavigationReport>) {
                switch (value.kind) {
                    case platform::OwnNavigationReport::Kind::load:
                        facts_.noteOwnLoad(value.url);
                        break;
                    case platform::OwnNavigationReport::Kind::reload:
                        facts_.noteOwnReload();
                        break;
                    case platform::OwnNavigationReport::Kind::historyMove:
                        facts_.noteOwnHistoryMove();
                        break;
                }
            } else {
                // This branch takes every alternative not named above, so a new report type needs
                // its own branch or it would end the main frame's load.
                facts_.mainFrameLoadEnded();
            }
        },
        report);
}

void NavigationGate::noteOwnLoad(std::string url) {
    facts_.noteOwnLoad(std::move(url));
}

NavigationGate::Decision NavigationGate::decide(platform::NavigationAction action,
                                                Clock::time_point now) {
    // The application's own loads also name the main frame as source, but they must not pick up or
    // spend the page's activation, so they are left out here.
    const bool topFrameSource = action.sourceFrame.isMainFrame && !action.byApplication;
    if (topFrameSource) {
        // The engine's own flag lasts for as long as the page keeps its activation; only an
        // activation seen now, and not yet spent, counts.
        action.userGesture = activations_.topFresh(now);
    }
    NavigationRules::ActionDecision rules = NavigationRules::decideAction(action);
    Decision decision;
    decision.answer = platform::NavigationAnswer{rules.policy, action.targetsMainFrame()};
    // Deciding alone spends nothing: an activation is used up only when the rules hand something
    // over on the strength of it.
    if (rules.handoff && rules.handoff->spendsGesture()) {
        if (topFrameSource) {
            activations_.spendTop(now);
        } else {
            // The click in the frame was the gesture; the frame's activation goes with it, so that
            // one click cannot also buy a save dialog.
            activations_.spendFrame(now);
        }
    }
    decision.handoff = std::move(rules.handoff);
    // A download from a frame needs frameFileSite to agree; an absent site turns the answer into a
    // cancel. Downloads started by the top frame or the application skip this check.
    if (rules.policy == NavigationActionPolicy::download && !topFrameSource &&
        !action.byApplication) {
        decision.frameFileSite =
            frameFileSite(action.sourceFrame.requestURL, *action.requestURL, now);
        if (!decision.frameFileSite) {
            decision.answer.policy = NavigationActionPolicy::cancel;
        }
    }
    // Recorded last, so the facts see the final answer, after a refused frame download has become
    // a cancel.
    facts_.noteDecision(action, decision.answer.policy);
    return decision;
}

// Absent means the file is refused, an empty string that no site needs naming, and other text is
// the host to show. The order matters: a service file started by a service page returns before
// spendFrame and costs no activation, while a service file started by another site's frame still
// needs one.
std::optional<std::string> NavigationGate::frameFileSite(
    const std::optional<std::string>& initiator, const std::string& url, Clock::time_point now) {
    // A frame the service's own page started, saving one of the service's files.
    if (FrameRules::isFromTheService(initiator) && FrameRules::isFromTheService(url)) {
        return std::string();
    }
    if (!activations_.spendFrame(now)) {
        return std::nullopt;
    }
    return FrameRules::isFromTheService(url) ? std::string() : siteOf(url);
}

NavigationGate::Decision NavigationGate::decideNavigation(
    const platform::EngineNavigation& navigation, const std::optional<std::string>& shownAddress,
    Clock::time_point now) {
    return decide(facts_.derive(navigation, shownAddress), now);
}

NavigationGate::ResponseDecision NavigationGate::decideResponse(
    const platform::EngineResponse& response, Clock::time_point now) {
    ResponseDecision decision;
    if (response.mainFrame) {
        facts_.mainFrameLoadEnded();
    }
    // Runs after the load is marked as ended and before the MIME type is looked at, because a
    // waiting navigation may still be refused or handed over. An allow falls through to the checks
    // below.
    if (auto waiting = facts_.takeWaiting(response.url, response.mainFrame)) {
        const Decision late = decide(std::move(*waiting), now);
        if (late.answer.policy != NavigationActionPolicy::allow) {
            // The response is the last point of decision, so whatever is neither allow nor
            // download becomes a cancel, including an answer that would wait once more.
            decision.policy = late.answer.policy == NavigationActionPolicy::download
                                  ? NavigationResponsePolicy::download
                                  : NavigationResponsePolicy::cancel;
            decision.handoff = late.handoff;
            decision.frameFileSite = late.frameFileSite;
            return decision;
        }
    }
    if (response.mainFrame) {
        if (response.canShowMIMEType) {
            // The main frame's document is about to be replaced.
            facts_.pageReplaced();
            activations_.clear();
            decision.policy = NavigationResponsePolicy::allow;
        } else {
            // The document stays in place when the response becomes a file, so its facts and
            // activations are kept.
            decision.policy = NavigationResponsePolicy::download;
        }
        return decision;
    }
    if (response.canShowMIMEType) {
        decision.policy = NavigationResponsePolicy::allow;
        return decision;
    }
    // A sub-frame response that cannot be shown is treated as a file. Its initiator comes from
    // what noteDecision stored under the same address; if none is known, frameFileSite gets an
    // absent one.
    decision.frameFileSite = frameFileSite(facts_.frameInitiator(response.url), response.url, now);
    decision.policy = decision.frameFileSite ? NavigationResponsePolicy::download
                                             : NavigationResponsePolicy::cancel;
    return decision;
}

std::optional<NavigationGate::Decision> NavigationGate::decideFailedBeforeResponse(
    const std::string& url, Clock::time_point now) {
    facts_.mainFrameLoadEnded();
    // Passing true makes the target the main frame, so decide can answer without a response to
    // name the frame.
    auto waiting = facts_.takeWaiting(url, true);
    if (!waiting) {
        return std::nullopt;
    }
    return decide(std::move(*waiting), now);
}

NavigationRules::NewWindowDecision NavigationGate::decideNewWindow(
    const platform::EngineNavigation& navigation, const std::optional<std::string>& shownAddress,
    Clock::time_point now) {
    platform::NavigationAction action = facts_.derive(navigation, shownAddress);
    // Which frame asked is not known: the newest fresh activation says whose gesture it was.
    const bool top = activations_.newestFreshIsTop(now);
    // Both signs are required: the engine's flag alone may outlast the activation, and an
    // activation alone does not show that it led to this window.
    action.userGesture = action.userGesture && activations_.anyFresh(now);
    NavigationRules::NewWindowDecision decision = NavigationRules::decideNewWindow(action, top);
    // Spending comes after newestFreshIsTop and anyFresh were read, as it changes what they
    // report. Without a hand-off that uses the gesture, the activation stays available.
    if (decision.handoff && decision.handoff->spendsGesture()) {
        activations_.spendAny(now);
    }
    return decision;
}

// The user's choice is itself the consent, so no activation is checked or spent and no facts are
// touched.
NavigationRules::NewWindowDecision NavigationGate::decideChosenLink(const std::string& url) {
    return NavigationRules::decideChosenLink(url);
}

}  // namespace kestrino
