// What the navigation rules are told about each navigation, derived from sequences of the engine's
// events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "navigation/NavigationFacts.h"

namespace kestrino {
namespace {

using platform::NavigationAction;
using Policy = platform::NavigationActionPolicy;
using Type = EngineNavigation::Type;

// Three distinct addresses keep a mix-up visible: shown is the main frame's page and is passed to
// derive, outside is a destination, and frameURL is the frame that acts.
const std::string shown = "https://workspace.test/app/kestrino";
const std::string outside = "https://example.org/landing";
const std::string frameURL = "https://example.org/embed";

// Sets just the address and the engine's gesture flag. Type, redirect, referrer and
// fetchDestination keep their defaults, and tests that need them set them on the result.
EngineNavigation request(std::string url, bool gesture = false) {
    EngineNavigation navigation;
    navigation.url = std::move(url);
    navigation.userGesture = gesture;
    return navigation;
}

// The destination tells whose redirect it is: "document" is the main frame's, "iframe" a
// sub-frame's, and std::nullopt leaves the target unknown.
EngineNavigation redirect(std::string url, std::optional<std::string> destination) {
    EngineNavigation navigation = request(std::move(url));
    navigation.redirect = true;
    navigation.fetchDestination = std::move(destination);
    return navigation;
}

// History moves read the destination as redirects do. With std::nullopt, the main-frame result in
// the table comes from noteOwnHistoryMove instead.
EngineNavigation historyMove(std::string url, std::optional<std::string> destination) {
    EngineNavigation navigation = request(std::move(url));
    navigation.type = Type::backForward;
    navigation.fetchDestination = std::move(destination);
    return navigation;
}

// The facts in a few words, so that a table can say what it expects.
struct Facts {
    // The enumerators index the array of words in operator<<, so adding or moving one needs the
    // same change there.
    enum class Target { main, subFrame, unknown, newWindow } target;
    bool sourceIsMain = false;
    // What derive put in userGesture, which is not simply the engine's flag: a reported link click
    // of the main frame with that flag set still expects false.
    bool gesture = false;
    bool download = false;

    // Compares all four fields, so a row also fails when a fact its name does not mention changes.
    bool operator==(const Facts&) const = default;
};

// GoogleTest prints a failed comparison through this operator; without it the message would show
// the raw bytes of Facts.
std::ostream& operator<<(std::ostream& os, const Facts& f) {
    const char* targets[] = {"main", "sub-frame", "unknown", "new window"};
    return os << "{target " << targets[static_cast<int>(f.target)] << ", source "
              << (f.sourceIsMain ? "main" : "other") << (f.gesture ? ", gesture" : "")
              << (f.download ? ", download" : "") << "}";
}

// Reduces an action to the facts that the tables compare. The missing target must be tested first,
// because it means a new window and the last branch dereferences targetFrame. The unknown flag
// comes before isMainFrame, since an action of unknown target still has a targetFrame, whose
// isMainFrame would otherwise pass for an answer.
Facts summary(const NavigationAction& action) {
    Facts facts{};
    if (!action.targetFrame) {
        facts.target = Facts::Target::newWindow;
    } else if (action.targetFrameUnknown) {
        facts.target = Facts::Target::unknown;
    } else {
        facts.target =
            action.targetFrame->isMainFrame ? Facts::Target::main : Facts::Target::subFrame;
    }
    facts.sourceIsMain = action.sourceFrame.isMainFrame;
    facts.gesture = action.userGesture;
    facts.download = action.downloadRequested;
    return facts;
}

// Shorthands for results that recur. The values are target, source is main, gesture and download,
// in that order.
constexpr Facts mainFromMain{Facts::Target::main, true, false, false};
constexpr Facts unknown{Facts::Target::unknown, false, false, false};
constexpr Facts subFrame{Facts::Target::subFrame, false, false, false};

TEST(NavigationFactsTest, EventSequences) {
    struct Case {
        const char* name;
        // Feeds in the reports and earlier decisions, on the same NavigationFacts that then
        // derives the navigation under test.
        std::function<void(NavigationFacts&)> before;
        EngineNavigation navigation;
        Facts expected;
    };
    const std::vector<Case> cases = {
        {"the main frame's own script navigation",
         [](NavigationFacts& f) { f.noteNavigate({outside, false, false}); }, request(outside),
         mainFromMain},
        {"the main frame's link click: its gesture is the user's activations', not the report's",
         [](NavigationFacts& f) { f.noteNavigate({outside, true, false}); }, request(outside, true),
         mainFromMain},
        {"the main frame's download link",
         [](NavigationFacts& f) { f.noteNavigate({shown + "/f.csv", false, true}); },
         request(shown + "/f.csv"),
         {Facts::Target::main, true, false, true}},
        {"a report matches without the fragment",
         [](NavigationFacts& f) { f.noteNavigate({outside + "#top", false, false}); },
         request(outside), mainFromMain},
        {"no report: a cross-origin frame's top navigation or a frame's own, with no gesture",
         [](NavigationFacts&) {}, request(outside, true), unknown},
        {"a report for another address says nothing of this one",
         [](NavigationFacts& f) { f.noteNavigate({shown + "/other", false, false}); },
         request(outside), unknown},
        {"a stale report is dropped at the decision after it",
         [](NavigationFacts& f) {
             // The report names outside, but the next decision is for another address. That derive
             // discards the unmatched report, so the later request for outside is unknown.
             f.noteNavigate({outside, false, false});
             f.derive(request(shown + "/unrelated"), shown);
         },
         request(outside), unknown},
        {"a report is used once",
         [](NavigationFacts& f) {
             // Here the derive matches the report and consumes it, so a second request for the
             // same address must not count as the main frame's.
             f.noteNavigate({outside, false, false});
             f.derive(request(outside), shown);
         },
         request(outside), unknown},
        {"a trusted click on a frame's link aimed at the top",
         [](NavigationFacts& f) { f.noteTopLinkClick({outside, false, frameURL}); },
         request(outside, true),
         {Facts::Target::main, false, true, false}},
        {"a frame's click report without the engine's gesture: its script clicked",
         [](NavigationFacts& f) { f.noteTopLinkClick({outside, false, frameURL}); },
         request(outside),
         {Facts::Target::main, false, false, false}},
        {"a trusted click on a link of the top frame",
         [](NavigationFacts& f) { f.noteTopLinkClick({outside, true, shown, true}); },
         request(outside, true),
         {Facts::Target::main, true, false, true}},
        {"a frame navigating itself",
         [](NavigationFacts& f) { f.noteFrameNavigate({outside, frameURL}); }, request(outside),
         subFrame},
        {"a click report for another address is no fact for this one",
         [](NavigationFacts& f) { f.noteTopLinkClick({outside, false, frameURL}); },
         request(outside + "/other"), unknown},
        {"a frame's download request",
         [](NavigationFacts& f) { f.noteFrameDownload({outside, frameURL}); },
         request(outside),
         {Facts::Target::unknown, false, false, true}},
        {"a frame's download report never turns the main frame's navigation into a frame's",
         [](NavigationFacts& f) {
             // Both reports match outside. The navigate report settles the target as main, and the
             // frame's download does not carry over: the expected download flag is false.
             f.noteFrameDownload({outside, frameURL});
             f.noteNavigate({outside, false, false});
         },
         request(outside), mainFromMain},
        {"the application's own load", [](NavigationFacts& f) { f.noteOwnLoad(shown); },
         request(shown), mainFromMain},
        {"a page load of the same address is not the application's own",
         [](NavigationFacts& f) {
             // noteOwnLoad covers a single load. This derive uses it up, and the same address
             // requested again is unknown.
             f.noteOwnLoad(shown);
             f.derive(request(shown), shown);
         },
         request(shown), unknown},
        {"the application's own reload", [](NavigationFacts& f) { f.noteOwnReload(); },
         [] {
             // request leaves the type at its default, so the lambda sets reload on a copy before
             // the row stores it.
             auto n = request(shown);
             n.type = Type::reload;
             return n;
         }(),
         mainFromMain},
        {"a reload without the application is a frame's or the page's", [](NavigationFacts&) {},
         [] {
             // The same type as in the row above, but with no noteOwnReload before it, so nothing
             // tells which frame reloads.
             auto n = request(outside);
             n.type = Type::reload;
             return n;
         }(),
         unknown},
        {"the application's own history move", [](NavigationFacts& f) { f.noteOwnHistoryMove(); },
         historyMove(shown, std::nullopt), mainFromMain},
        {"a history move of the main frame", [](NavigationFacts&) {},
         historyMove(shown, "document"), mainFromMain},
        {"a history move of a frame", [](NavigationFacts&) {}, historyMove(outside, "iframe"),
         subFrame},
        {"a fetch destination on an ordinary request is not trusted", [](NavigationFacts&) {},
         [] {
             // The navigation is neither a redirect nor a history move, so "iframe" must be
             // ignored. On a redirect, the next row, the same word gives subFrame.
             auto n = request(outside);
             n.fetchDestination = "iframe";
             return n;
         }(),
         unknown},
        {"a frame's redirect", [](NavigationFacts&) {}, redirect(outside, "iframe"), subFrame},
        {"the main frame's redirect continues its load's facts, and only its gesture",
         [](NavigationFacts& f) {
             // The load goes through report, derive and noteDecision in that order, because the
             // redirect takes its facts from the noted decision.
             f.noteNavigate({shown + "/go", true, false});
             auto go = f.derive(request(shown + "/go"), shown);
             // Set by hand, as derive does not take the gesture from a navigate report. The
             // redirect carries none itself, so the true in the expected facts comes from here.
             go.userGesture = true;
             f.noteDecision(go, Policy::allow);
         },
         redirect(outside, "document"),
         {Facts::Target::main, true, true, false}},
        {"a main-frame redirect with no load of the main frame known",
         [](NavigationFacts&) {},
         redirect(outside, "document"),
         {Facts::Target::main, false, false, false}},
        {"the main frame's load ended: its redirect facts go with it",
         [](NavigationFacts& f) {
             // The same kind of allowed load as above, but ended before the redirect. The
             // destination still makes the target main, while the source is no longer known to be.
             f.noteNavigate({shown + "/go", true, false});
             f.noteDecision(f.derive(request(shown + "/go"), shown), Policy::allow);
             f.mainFrameLoadEnded();
         },
         redirect(outside, "document"),
         {Facts::Target::main, false, false, false}},
        {"a redirect without a fetch destination", [](NavigationFacts&) {},
         redirect(outside, std::nullopt), unknown},
        {"a new window",
         [](NavigationFacts& f) { f.noteNavigate({outside, true, false}); },
         [] {
             // The report matches the address, yet newWindow wins: there is no target frame and
             // the source does not count as main.
             auto n = request(outside, true);
             n.newWindow = true;
             return n;
         }(),
         {Facts::Target::newWindow, false, true, false}},
    };
    for (const auto& c : cases) {
        // A new object for each row, since reports, loads and waiting navigations are kept between
        // calls and would leak into the next row.
        NavigationFacts facts;
        c.before(facts);
        const NavigationAction action = facts.derive(c.navigation, shown);
        EXPECT_EQ(summary(action), c.expected) << c.name;
        EXPECT_EQ(action.requestURL, c.navigation.url) << c.name;
    }
}

TEST(NavigationFactsTest, SourcesCarryTheAddressesTheRulesCompare) {
    NavigationFacts facts;
    facts.noteNavigate({outside, false, false});
    // A navigate report comes from the main frame, so the source is the address shown there and
    // not the one requested.
    EXPECT_EQ(facts.derive(request(outside), shown).sourceFrame.requestURL, shown);

    facts.noteTopLinkClick({outside, false, frameURL});
    EXPECT_EQ(facts.derive(request(outside), shown).sourceFrame.requestURL, frameURL);

    // No report is pending now, so the referrer is the remaining clue to the source.
    auto fromFrame = request(outside);
    fromFrame.referrer = frameURL;
    EXPECT_EQ(facts.derive(fromFrame, shown).sourceFrame.requestURL, frameURL);

    // An empty address becomes no address at all, rather than an empty string for the rules to
    // compare.
    EXPECT_EQ(facts.derive(request(""), shown).requestURL, std::nullopt);
}

TEST(NavigationFactsTest, ANavigationWaitsForItsResponseOnce) {
    NavigationFacts facts;
    auto started = request(outside, true);
    started.referrer = frameURL;
    const NavigationAction action = facts.derive(started, shown);
    // Noting decideAtResponse is what makes the navigation wait; takeWaiting later finds it by its
    // address.
    facts.noteDecision(action, Policy::decideAtResponse);

    // The true says that the response is for the main frame, which settles the target that the
    // request left unknown.
    const auto asMain = facts.takeWaiting(outside, true);
    // ASSERT and not EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(asMain.has_value());
    // Whoever it was, the engine's gesture flag does not make it the user's.
    EXPECT_EQ(summary(*asMain), (Facts{Facts::Target::main, false, false, false}));
    EXPECT_EQ(asMain->sourceFrame.requestURL, frameURL);
    // The first take removed the entry, so a second response for the same address gets nothing.
    EXPECT_FALSE(facts.takeWaiting(outside, true).has_value());

    // What a frame's response is told: who started it.
    EXPECT_EQ(facts.frameInitiator(outside), frameURL);
    // The initiator outlives takeWaiting, but it is kept per address, so a neighbouring path has
    // none.
    EXPECT_EQ(facts.frameInitiator(outside + "/other"), std::nullopt);

    // Cancelled navigations wait for nothing and tell no response anything.
    auto cancelled = request(outside + "/x", true);
    // With a referrer set, the missing initiator below is due to the cancel and not to an absent
    // source.
    cancelled.referrer = frameURL;
    facts.noteDecision(facts.derive(cancelled, shown), Policy::cancel);
    EXPECT_FALSE(facts.takeWaiting(outside + "/x", false).has_value());
    EXPECT_EQ(facts.frameInitiator(outside + "/x"), std::nullopt);

    // A new page in the main frame: nothing waits any more.
    facts.noteDecision(facts.derive(started, shown), Policy::decideAtResponse);
    // Drops both records made for started, the waiting entry and the initiator.
    facts.pageReplaced();
    EXPECT_FALSE(facts.takeWaiting(outside, true).has_value());
    EXPECT_EQ(facts.frameInitiator(outside), std::nullopt);
}

TEST(NavigationFactsTest, AMainFrameRedirectContinuesOnlyALoadItCanTell) {
    const std::string authorize = "https://auth.test/authorize?x=1";
    NavigationFacts facts;
    // A frame's load, then a top navigation a frame made with the engine's gesture: neither was
    // known to be the main frame's before its request.
    facts.noteDecision(facts.derive(request(outside + "/ad"), shown), Policy::decideAtResponse);
    auto started = request(authorize, true);
    started.referrer = frameURL;
    facts.noteDecision(facts.derive(started, shown), Policy::decideAtResponse);

    // A redirect of the top borrows neither's start nor gesture: it is a cross-site frame's.
    const NavigationAction consent =
        facts.derive(redirect("https://auth.test/consent", "document"), shown);
    // Two navigations are waiting, so simply taking the newest would name the authorize address
    // here. A waiting navigation needs a navigate report before a redirect may continue it.
    EXPECT_EQ(consent.redirectedFrom, std::nullopt);
    EXPECT_EQ(summary(consent), (Facts{Facts::Target::main, false, false, false}));

    // One the top frame's late report claimed is the main frame's own, and names its start.
    auto submitted = request(shown + "/login");
    submitted.referrer = shown;
    facts.noteDecision(facts.derive(submitted, shown), Policy::decideAtResponse);
    // This comes after noteDecision, so it is matched against the waiting navigation and not a
    // coming request. The redirect to /home can then continue /login, with the main frame as
    // source and target.
    facts.noteNavigate({shown + "/login", false, false});
    const NavigationAction home = facts.derive(redirect(shown + "/home", "document"), shown);
    EXPECT_EQ(home.redirectedFrom, shown + "/login");
    EXPECT_EQ(summary(home), mainFromMain);
    // The redirect took the waiting entry with it, so a response for the old address finds
    // nothing.
    EXPECT_FALSE(facts.takeWaiting(shown + "/login", true).has_value());

    // A known main-frame load names no other start.
    facts.noteNavigate({shown + "/go", false, false});
    // This load was reported before its request and allowed at once, so it never waited and
    // redirectedFrom stays empty.
    facts.noteDecision(facts.derive(request(shown + "/go"), shown), Policy::allow);
    EXPECT_EQ(facts.derive(redirect(outside, "document"), shown).redirectedFrom, std::nullopt);
}

TEST(NavigationFactsTest, AReportAfterItsDecisionMakesTheWaitingNavigationTheMainFrames) {
    NavigationFacts facts;
    auto submitted = request(outside + "/form?q=1", true);
    submitted.type = Type::formSubmitted;
    const NavigationAction action = facts.derive(submitted, shown);
    EXPECT_EQ(summary(action).target, Facts::Target::unknown);
    facts.noteDecision(action, Policy::decideAtResponse);

    // The address matches with its query, so the report attaches to the waiting form. The engine
    // flagged the request with a gesture, but the final facts have none.
    facts.noteNavigate({outside + "/form?q=1", false, false});
    const auto atResponse = facts.takeWaiting(outside + "/form?q=1", true);
    ASSERT_TRUE(atResponse.has_value());
    EXPECT_EQ(summary(*atResponse), mainFromMain);
    // The form had no referrer, so its source address is the shown page given to derive.
    EXPECT_EQ(atResponse->sourceFrame.requestURL, shown);
    // The late report is used up there, not kept for the next decision.
    EXPECT_EQ(summary(facts.derive(request(outside + "/form?q=1"), shown)).target,
              Facts::Target::unknown);
}

TEST(NavigationFactsTest, WaitingListsStayBounded) {
    NavigationFacts facts;
    // A hundred navigations wait and no response takes one away, so the list would keep growing if
    // nothing were dropped. The oldest, /0, must be gone and the newest, /99, still there; the
    // test leaves the exact limit open.
    for (int i = 0; i < 100; ++i) {
        const std::string url = outside + "/" + std::to_string(i);
        facts.noteDecision(facts.derive(request(url), shown), Policy::decideAtResponse);
    }
    EXPECT_FALSE(facts.takeWaiting(outside + "/0", false).has_value());
    EXPECT_TRUE(facts.takeWaiting(outside + "/99", false).has_value());
}

}  // namespace
}  // namespace kestrino
