// Where each navigation goes, given its facts, and what it hands to another program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/NavigationRules.h"

namespace kestrino {
namespace {

using platform::FrameInfo;
using platform::NavigationAction;
using Policy = platform::NavigationActionPolicy;
using NavigationRules::Handoff;
using Kind = Handoff::Kind;

// Namespace-scope strings are initialised in the order they are written here, and authorize below
// is assembled from workspace, so workspace has to stay above it. Asking NavigationPolicy for the
// addresses keeps the rows in step with whatever origin and workspace path the policy uses.
const std::string workspace = NavigationPolicy::workspace();
const std::string cancellation = NavigationPolicy::authenticationCancellation();
// A sign-in address with provider, return address and code challenge, which the rows expect to be
// recognised as the start of authentication. The same host and path without any query is handled
// as an ordinary outside page (see rejectedAuthorize), so dropping parameters here could change
// what the authorize rows exercise.
const std::string authorize = "https://" + std::string(build::authorizationHost) +
                              "/auth/v1/authorize?provider=google&redirect_to=" + workspace +
                              "&code_challenge_method=s256&code_challenge=abc";
// A blob address carries its creator's origin right after "blob:". That embedded origin is what
// separates this one from outsideBlob; the id at the end is the same in both.
const std::string serviceBlob = "blob:" + NavigationPolicy::origin() + "/4f1c";
const std::string outsideBlob = "blob:https://example.org/4f1c";
const std::string frame = "https://example.org/embed";

// The second field marks the main frame. Leaving the argument out means the workspace page, while
// passing nullopt means a frame without an address, so the two are not interchangeable.
FrameInfo mainFrame(std::optional<std::string> url = workspace) {
    return FrameInfo{url, true};
}
FrameInfo subFrame(std::optional<std::string> url = workspace) {
    return FrameInfo{url, false};
}

// The defaults describe a link on the workspace page that loads into its own window, without a
// gesture. A nullopt target means there is no frame to load into, which is how the new-window test
// builds its requests.
NavigationAction action(std::optional<std::string> url, FrameInfo source = mainFrame(),
                        std::optional<FrameInfo> target = mainFrame(), bool download = false) {
    NavigationAction navigation;
    navigation.requestURL = std::move(url);
    navigation.sourceFrame = std::move(source);
    navigation.targetFrame = std::move(target);
    navigation.downloadRequested = download;
    return navigation;
}

// Changes its own copy and returns it, so a row can wrap the result of another builder inline.
NavigationAction withGesture(NavigationAction navigation) {
    navigation.userGesture = true;
    return navigation;
}

// The source is a main frame without an address, because such a load comes from no page. The rows
// expect it to be allowed without a gesture, on the strength of byApplication.
NavigationAction byApplication(std::string url) {
    NavigationAction navigation = action(std::move(url), mainFrame(std::nullopt));
    navigation.byApplication = true;
    return navigation;
}

// A navigation the engine did not tell the frame of; `initiator` is its Referer.
NavigationAction unknownFrame(std::string url, std::optional<std::string> initiator = std::nullopt,
                              bool download = false) {
    // Both frames are described as sub-frames, and the initiator becomes the source frame's
    // address. A nullopt initiator therefore reaches the rules as a source without an address,
    // which the rows for the service's pages treat like a foreign one.
    NavigationAction navigation =
        action(std::move(url), subFrame(std::move(initiator)), subFrame(), download);
    navigation.targetFrameUnknown = true;
    return navigation;
}

// Returns the optional type that decisions carry, so it fits a row and compares directly with a
// decision's hand-off.
std::optional<Handoff> opens(std::string url) {
    return Handoff{Kind::openOutside, std::move(url)};
}

// Policy and hand-off are separate expectations. Cancel with a hand-off means the window keeps its
// page while the address goes elsewhere; cancel with nullopt means the navigation simply ends.
struct Case {
    const char* name;
    NavigationAction navigation;
    Policy policy;
    std::optional<Handoff> handoff;
};

// Uses EXPECT rather than ASSERT so that one failing row does not hide the rows after it; the
// row's name in the message tells which one failed.
void expectCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const auto decision = NavigationRules::decideAction(c.navigation);
        EXPECT_EQ(decision.policy, c.policy) << c.name;
        EXPECT_EQ(decision.handoff, c.handoff) << c.name;
    }
}

// The source is the main frame, mostly showing the workspace. Workspace addresses load in place
// without a gesture, while web and mail addresses outside it are cancelled and need a gesture to
// be opened elsewhere. Origin plus "/help" shows that the service's own origin is not enough:
// without a gesture it is cancelled with no hand-off, with one it is cancelled and handed over.
TEST(NavigationRulesTest, TheWorkspacePageMovesItsWindowAndHandsOverOnlyOnAGesture) {
    const std::string help = NavigationPolicy::origin() + "/help";
    // Right host and path but no query. It must not begin authentication, yet it is still a web
    // address, so with a gesture it is opened outside like any other.
    const std::string rejectedAuthorize =
        "https://" + std::string(build::authorizationHost) + "/auth/v1/authorize";
    // The exact matches matter here: origin plus ".example.org" shares the service's leading
    // characters but is another site, and "about:blank#x" is refused although "about:blank" loads.
    // Cancellation needs no gesture, but it must target the main frame. Aimed at a sub-frame it is
    // cancelled without a hand-off, the exception among these rows to sub-frames loading what they
    // are given.
    expectCases({
        {"no address", action(std::nullopt), Policy::cancel, std::nullopt},
        {"workspace link", action(workspace + "/room/2"), Policy::allow, std::nullopt},
        {"service page outside the workspace, gesture", withGesture(action(help)), Policy::cancel,
         opens(help)},
        {"service page outside the workspace, no gesture", action(help), Policy::cancel,
         std::nullopt},
        {"outside, gesture", withGesture(action("https://example.org/x")), Policy::cancel,
         opens("https://example.org/x")},
        {"outside, no gesture", action("https://example.org/x"), Policy::cancel, std::nullopt},
        {"mail, gesture", withGesture(action("mailto:a@example.org")), Policy::cancel,
         opens("mailto:a@example.org")},
        {"mail, no gesture", action("mailto:a@example.org"), Policy::cancel, std::nullopt},
        {"tel does nothing", withGesture(action("tel:+8112345")), Policy::cancel, std::nullopt},
        {"file does nothing", withGesture(action("file:///etc/passwd")), Policy::cancel,
         std::nullopt},
        {"data never shows in the window", withGesture(action("data:text/html,x")), Policy::cancel,
         std::nullopt},
        {"a blob of the service", action(serviceBlob), Policy::allow, std::nullopt},
        {"a blob of another site", withGesture(action(outsideBlob)), Policy::cancel, std::nullopt},
        {"a blob whose origin only starts like the service's",
         action("blob:" + NavigationPolicy::origin() + ".example.org/4f1c"), Policy::cancel,
         std::nullopt},
        {"about:blank", action("about:blank"), Policy::allow, std::nullopt},
        {"about:blank#x is not about:blank", action("about:blank#x"), Policy::cancel, std::nullopt},
        {"from an about:blank the workspace loaded", action(workspace, mainFrame("about:blank")),
         Policy::allow, std::nullopt},
        {"sub-frame loads anything", action("https://example.org/", mainFrame(), subFrame()),
         Policy::allow, std::nullopt},
        {"sub-frame authorize starts nothing",
         withGesture(action(authorize, mainFrame(), subFrame())), Policy::allow, std::nullopt},
        {"download link to the workspace", action(workspace, mainFrame(), mainFrame(), true),
         Policy::download, std::nullopt},
        {"download link outside",
         action("https://example.org/f.csv", mainFrame(), mainFrame(), true), Policy::download,
         std::nullopt},
        {"authorize, gesture", withGesture(action(authorize)), Policy::cancel,
         Handoff{Kind::beginAuthentication, authorize}},
        {"authorize, no gesture", action(authorize), Policy::cancel, std::nullopt},
        {"a rejected authorize address is outside", withGesture(action(rejectedAuthorize)),
         Policy::cancel, opens(rejectedAuthorize)},
        {"the application's own load", byApplication(workspace), Policy::allow, std::nullopt},
        {"the application's load at launch, before any page", byApplication(workspace + "?x=1"),
         Policy::allow, std::nullopt},
        {"cancellation", action(cancellation), Policy::cancel,
         Handoff{Kind::cancelAuthentication, cancellation}},
        {"cancellation from a sub-frame target", action(cancellation, mainFrame(), subFrame()),
         Policy::cancel, std::nullopt},
    });
}

// The main-frame flag alone grants nothing; the address the frame shows counts too. The list
// includes a page on the service's own origin outside the workspace path, so a check of the origin
// alone would not pass. The elements are spelled as std::string because a braced list in a
// range-for needs one element type.
TEST(NavigationRulesTest, AnotherSitesPageInTheMainFrameIsNotTheWorkspace) {
    // Should anything else be shown, it gets none of the workspace's privileges.
    for (const std::string& shown :
         {std::string("https://example.org/"), outsideBlob, std::string("data:text/html,x"),
          NavigationPolicy::origin() + "/help"}) {
        // A click on an outside link still opens it elsewhere, since that needs no privilege. The
        // authorize row has the same gesture but expects no hand-off, whereas from the workspace
        // it begins authentication. Cancellation likewise loses its effect.
        expectCases({
            {"outside, gesture", withGesture(action("https://example.org/x", mainFrame(shown))),
             Policy::cancel, opens("https://example.org/x")},
            {"outside, no gesture", action("https://example.org/x", mainFrame(shown)),
             Policy::cancel, std::nullopt},
            {"authorize, gesture", withGesture(action(authorize, mainFrame(shown))), Policy::cancel,
             std::nullopt},
            {"its own blob", withGesture(action(outsideBlob, mainFrame(shown))), Policy::cancel,
             std::nullopt},
            {"cancellation", action(cancellation, mainFrame(shown)), Policy::cancel, std::nullopt},
        });
    }
}

// The source is a foreign sub-frame and the target is the main frame. Without a gesture nothing
// happens, not even for a workspace address or a download. A click lets the workspace load, a
// download start and web addresses open outside, but it never begins or cancels authentication
// from here.
TEST(NavigationRulesTest, AFrameMovesTheTopOnlyOnTheUsersClick) {
    expectCases({
        {"outside, no gesture", action("https://example.org/x", subFrame(frame)), Policy::cancel,
         std::nullopt},
        {"outside, click", withGesture(action("https://example.org/x", subFrame(frame))),
         Policy::cancel, opens("https://example.org/x")},
        {"mail, no gesture", action("mailto:a@example.org", subFrame(frame)), Policy::cancel,
         std::nullopt},
        {"workspace, no gesture", action(workspace, subFrame(frame)), Policy::cancel, std::nullopt},
        {"workspace, click", withGesture(action(workspace, subFrame(frame))), Policy::allow,
         std::nullopt},
        {"the service's logout, click",
         withGesture(action(NavigationPolicy::origin() + "/api/logout", subFrame(frame))),
         Policy::cancel, opens(NavigationPolicy::origin() + "/api/logout")},
        {"its own blob, click", withGesture(action(outsideBlob, subFrame(frame))), Policy::cancel,
         std::nullopt},
        {"about:blank, click", withGesture(action("about:blank", subFrame(frame))), Policy::cancel,
         std::nullopt},
        {"download, no gesture", action(workspace, subFrame(frame), mainFrame(), true),
         Policy::cancel, std::nullopt},
        {"download, click", withGesture(action(workspace, subFrame(frame), mainFrame(), true)),
         Policy::download, std::nullopt},
        {"authorize, no gesture", action(authorize, subFrame(frame)), Policy::cancel, std::nullopt},
        {"authorize, click", withGesture(action(authorize, subFrame(frame))), Policy::cancel,
         std::nullopt},
        {"cancellation, click", withGesture(action(cancellation, subFrame(frame))), Policy::cancel,
         std::nullopt},
    });
}

// With the target unknown, the request is judged as if a sub-frame of another site had made it.
// Three outcomes are possible besides a download: allow, cancel, or decideAtResponse, which
// postpones the choice. Mail and tel links are cancelled even with a gesture, so the gesture flag
// is not relied on here.
TEST(NavigationRulesTest, WhatCannotBeToldApartIsACrossSiteFramesAndWaitsForItsResponse) {
    const std::string service = NavigationPolicy::origin();
    // A service address waits for its response only if the initiator has the service's origin; a
    // missing initiator counts as foreign. The look-alike row appends ".example.org/" to the
    // origin, so comparing leading characters alone would wrongly match it. Outside addresses wait
    // whoever started them.
    expectCases({
        {"the service, started by another site",
         unknownFrame(workspace + "/x", "https://example.org/"), Policy::cancel, std::nullopt},
        {"the service's logout, no initiator", unknownFrame(service + "/api/logout"),
         Policy::cancel, std::nullopt},
        {"the service, started by its own page", unknownFrame(workspace + "/x", workspace),
         Policy::decideAtResponse, std::nullopt},
        {"the service's origin alone as initiator",
         unknownFrame(service + "/embed/1", service + "/"), Policy::decideAtResponse, std::nullopt},
        {"a look-alike origin is not the service's",
         unknownFrame(workspace, service + ".example.org/"), Policy::cancel, std::nullopt},
        {"outside waits", unknownFrame("https://example.org/a", frame), Policy::decideAtResponse,
         std::nullopt},
        {"authorize waits", unknownFrame(authorize, frame), Policy::decideAtResponse, std::nullopt},
        {"a blob of the service", unknownFrame(serviceBlob), Policy::allow, std::nullopt},
        {"a blob of another site waits", unknownFrame(outsideBlob), Policy::decideAtResponse,
         std::nullopt},
        {"data waits", unknownFrame("data:text/html,x"), Policy::decideAtResponse, std::nullopt},
        {"about:blank", unknownFrame("about:blank"), Policy::cancel, std::nullopt},
        {"about:srcdoc", unknownFrame("about:srcdoc"), Policy::allow, std::nullopt},
        {"cancellation", unknownFrame(cancellation, workspace), Policy::cancel, std::nullopt},
        {"mail, even with the engine's gesture", withGesture(unknownFrame("mailto:a@example.org")),
         Policy::cancel, std::nullopt},
        {"tel", withGesture(unknownFrame("tel:1")), Policy::cancel, std::nullopt},
        {"a frame's download", unknownFrame("https://example.org/f", frame, true), Policy::download,
         std::nullopt},
    });
}

// The first address of the chain normally decides and is also the one handed over: start, then
// next, opens start. If the chain began in the workspace, the redirect's target is used instead,
// because the user's click was on a workspace address and the workspace itself is not to be opened
// outside.
TEST(NavigationRulesTest, ARedirectIsDecidedAtWhereItsChainBegan) {
    // The target is the main frame and a gesture is set, so the rows differ in the chain and its
    // source frame alone. requestURL holds the current hop, redirectedFrom the first one.
    auto redirected = [](std::string start, std::string to, FrameInfo source) {
        NavigationAction navigation = withGesture(action(std::move(to), std::move(source)));
        navigation.redirectedFrom = std::move(start);
        return navigation;
    };
    // The two authorize rows share the same chain and gesture. From the workspace the hand-off
    // carries the original authorize address, not the consent page; from a foreign frame there is
    // no hand-off at all.
    expectCases({
        {"outside start, frame's click",
         redirected("https://example.org/start", "https://example.org/next", subFrame(frame)),
         Policy::cancel, opens("https://example.org/start")},
        {"workspace start: its own target counts",
         redirected(workspace + "/go", "https://example.org/next", subFrame(frame)), Policy::cancel,
         opens("https://example.org/next")},
        {"authorize start from a frame starts nothing",
         redirected(authorize, "https://auth.test/consent", subFrame(frame)), Policy::cancel,
         std::nullopt},
        {"authorize start from the workspace",
         redirected(authorize, "https://auth.test/consent", mainFrame()), Policy::cancel,
         Handoff{Kind::beginAuthentication, authorize}},
    });
}

// No answer creates a second window: a request is loaded in the existing one, handed to another
// program or dropped. An outside address needs a gesture, while the workspace and authentication
// need the gesture to come from the top page as well.
TEST(NavigationRulesTest, NewWindowsAndChosenLinksNeverMakeAWindow) {
    using Answer = platform::NewWindowAnswer;
    // fromTop is kept apart from the navigation because decideNewWindow takes it as its own
    // argument.
    struct WindowCase {
        const char* name;
        std::optional<std::string> url;
        bool gesture;
        bool fromTop;
        Answer answer;
        std::optional<Handoff> handoff;
    };
    const std::vector<WindowCase> cases = {
        {"no address", std::nullopt, true, true, Answer::none, std::nullopt},
        {"workspace", workspace + "/doc", true, true, Answer::loadHere, std::nullopt},
        {"workspace, no gesture", workspace + "/doc", false, true, Answer::none, std::nullopt},
        {"workspace from a frame's click", workspace + "/doc", true, false, Answer::none,
         std::nullopt},
        {"a blob of the service", serviceBlob, true, true, Answer::loadHere, std::nullopt},
        {"a blob of another site", outsideBlob, true, true, Answer::none, std::nullopt},
        {"outside", "https://example.org/", true, true, Answer::none,
         opens("https://example.org/")},
        {"outside from a frame's click", "https://example.org/", true, false, Answer::none,
         opens("https://example.org/")},
        {"outside, no gesture", "https://example.org/", false, true, Answer::none, std::nullopt},
        {"authorize", authorize, true, true, Answer::none,
         Handoff{Kind::beginAuthentication, authorize}},
        {"authorize from a frame's click", authorize, true, false, Answer::none, std::nullopt},
        {"about:blank", "about:blank", true, true, Answer::none, std::nullopt},
        {"tel", "tel:123", true, true, Answer::none, std::nullopt},
    };
    for (const auto& c : cases) {
        // The source is a sub-frame without an address in each row, even where fromTop is true.
        // The workspace row still expects loadHere, so the argument has to decide where the
        // request came from, not sourceFrame.
        NavigationAction navigation = action(c.url, subFrame(std::nullopt), std::nullopt);
        navigation.userGesture = c.gesture;
        const auto decision = NavigationRules::decideNewWindow(navigation, c.fromTop);
        EXPECT_EQ(decision.answer, c.answer) << c.name;
        EXPECT_EQ(decision.handoff, c.handoff) << c.name;
    }

    // "Open link": the user's own choice of that address.
    EXPECT_EQ(NavigationRules::decideChosenLink(workspace + "/doc").answer, Answer::loadHere);
    EXPECT_EQ(NavigationRules::decideChosenLink("https://example.org/one-time").handoff,
              opens("https://example.org/one-time"));
    // Choosing a link by hand does not widen what may be started. The authorize address, which
    // begins authentication when the top page requests a window with a gesture, yields neither an
    // answer nor a hand-off here.
    for (const std::string& url :
         {outsideBlob, std::string("about:blank"), authorize, std::string("javascript:alert(1)")}) {
        const auto decision = NavigationRules::decideChosenLink(url);
        EXPECT_EQ(decision.answer, Answer::none) << url;
        EXPECT_EQ(decision.handoff, std::nullopt) << url;
    }
}

}  // namespace
}  // namespace kestrino
