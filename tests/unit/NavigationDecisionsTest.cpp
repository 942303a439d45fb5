// Where navigations, responses and new-window requests go, and the authentication they start or
// end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/KestrinoApp.h"
#include "fakes/FakePlatform.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {
namespace {

using platform::FrameInfo;
using platform::NavigationAction;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Policy = platform::NavigationActionPolicy;
using testing::FakePlatform;

const std::string workspace = NavigationPolicy::workspace();
const std::string cancellation = NavigationPolicy::authenticationCancellation();
const std::string authorize = "https://" + std::string(build::authorizationHost) +
                              "/auth/v1/authorize?provider=google&redirect_to=" + workspace +
                              "&code_challenge_method=s256&code_challenge=abc";
const std::string deniedAddress = workspace + "?error=access_denied";

FrameInfo mainFrame(std::optional<std::string> url = workspace) {
    return FrameInfo{url, true};
}
FrameInfo subFrame(std::optional<std::string> url = workspace) {
    return FrameInfo{url, false};
}

NavigationAction action(std::optional<std::string> url, FrameInfo source = mainFrame(),
                        std::optional<FrameInfo> target = mainFrame(), bool download = false) {
    NavigationAction navigation;
    navigation.requestURL = std::move(url);
    navigation.sourceFrame = std::move(source);
    navigation.targetFrame = std::move(target);
    navigation.shouldPerformDownload = download;
    return navigation;
}

NavigationAction withGesture(NavigationAction navigation) {
    navigation.userGesture = true;
    return navigation;
}

// A navigation the engine did not tell the frame of.
NavigationAction unknownFrame(std::string url, std::optional<std::string> source = std::nullopt,
                              bool download = false) {
    NavigationAction navigation = action(std::move(url), subFrame(std::move(source)), subFrame());
    navigation.targetFrameUnknown = true;
    navigation.shouldPerformDownload = download;
    return navigation;
}

class NavigationDecisionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = std::make_shared<KestrinoApp>(fakes.platform);
        fakes.application.commandLine = {"kestrino", "--skip-updates"};
        controller->applicationDidFinishLaunching();
        fakes.journal.clear();
    }

    // Decides and checks that the handler ran exactly once, before the call returned.
    Policy decide(const NavigationAction& navigation) {
        int calls = 0;
        Policy answer = Policy::allow;
        controller->decidePolicyForNavigationAction(
            *fakes.toolkit.webView, navigation,
            platform::CompletionHandler<Policy>([&](Policy policy) {
                ++calls;
                answer = policy;
            }));
        EXPECT_EQ(calls, 1);
        return answer;
    }

    void completeSession(std::size_t index, std::optional<std::string> callback) {
        fakes.authenticationSessions.made.at(index).completion(std::move(callback));
        fakes.mainQueue.runUntilIdle();
    }

    FakePlatform fakes;
    std::shared_ptr<KestrinoApp> controller;
};

TEST_F(NavigationDecisionsTest, ActionRulesInOrder) {
    struct Case {
        const char* name;
        NavigationAction navigation;
        Policy policy;
        std::vector<std::string> effects;
    };
    const std::string help = NavigationPolicy::origin() + "/help";
    const std::vector<Case> cases = {
        {"no address", action(std::nullopt), Policy::cancel, {}},
        {"workspace link", action(workspace + "/room/2"), Policy::allow, {}},
        {"workspace without target frame",
         action(workspace, mainFrame(), std::nullopt),
         Policy::allow,
         {}},
        {"service page outside the workspace",
         action(help),
         Policy::cancel,
         {"desktop.openURL " + help}},
        {"external web",
         action("https://example.org/x"),
         Policy::cancel,
         {"desktop.openURL https://example.org/x"}},
        {"external without target frame",
         action("http://example.org/", mainFrame(), std::nullopt),
         Policy::cancel,
         {"desktop.openURL http://example.org/"}},
        {"mail",
         action("mailto:a@example.org"),
         Policy::cancel,
         {"desktop.openURL mailto:a@example.org"}},
        {"tel does nothing", action("tel:+8112345"), Policy::cancel, {}},
        {"file does nothing", action("file:///etc/passwd"), Policy::cancel, {}},
        {"blob", action("blob:https://x/1"), Policy::allow, {}},
        {"about:blank", action("about:blank"), Policy::allow, {}},
        {"about:blank#x is not about:blank", action("about:blank#x"), Policy::cancel, {}},
        {"sub-frame loads anything",
         action("https://example.org/", mainFrame(), subFrame()),
         Policy::allow,
         {}},
        {"sub-frame authorize starts nothing",
         action(authorize, mainFrame(), subFrame()),
         Policy::allow,
         {}},
        {"download link to the workspace",
         action(workspace, mainFrame(), mainFrame(), true),
         Policy::download,
         {}},
        {"download link to a blob",
         action("blob:https://x/1", mainFrame(), mainFrame(), true),
         Policy::download,
         {}},
        {"download link outside",
         action("https://example.org/f.csv", mainFrame(), mainFrame(), true),
         Policy::download,
         {}},
        {"rejected authorize address is external",
         action("https://" + std::string(build::authorizationHost) + "/auth/v1/authorize"),
         Policy::cancel,
         {"desktop.openURL https://" + std::string(build::authorizationHost) +
          "/auth/v1/authorize"}},
        {"cancellation address with no authentication", action(cancellation), Policy::cancel, {}},
        {"cancellation from a sub-frame target",
         action(cancellation, mainFrame(), subFrame()),
         Policy::cancel,
         {}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(decide(testCase.navigation), testCase.policy) << testCase.name;
        EXPECT_EQ(fakes.journal.take(), testCase.effects) << testCase.name;
    }
}

TEST_F(NavigationDecisionsTest, FramesWithoutTheUsersGestureMoveNothing) {
    struct Case {
        const char* name;
        NavigationAction navigation;
        Policy policy;
        std::vector<std::string> effects;
    };
    const std::string frame = "https://example.org/embed";
    const std::vector<Case> cases = {
        // A known sub-frame source aiming at the main frame.
        {"outside, no gesture",
         action("https://example.org/x", subFrame(frame)),
         Policy::cancel,
         {}},
        {"outside, gesture",
         withGesture(action("https://example.org/x", subFrame(frame))),
         Policy::cancel,
         {"desktop.openURL https://example.org/x"}},
        {"mail, no gesture", action("mailto:a@example.org", subFrame(frame)), Policy::cancel, {}},
        {"workspace, no gesture", action(workspace, subFrame(frame)), Policy::cancel, {}},
        {"workspace, gesture", withGesture(action(workspace, subFrame(frame))), Policy::allow, {}},
        {"download, no gesture",
         action(workspace, subFrame(frame), mainFrame(), true),
         Policy::cancel,
         {}},
        {"authorize, no gesture", action(authorize, subFrame(frame)), Policy::cancel, {}},
        // The engine did not say which frame navigates.
        {"unknown: workspace", unknownFrame(workspace + "/x", frame), Policy::allow, {}},
        {"unknown: blob", unknownFrame("blob:https://x/1"), Policy::allow, {}},
        {"unknown: data", unknownFrame("data:text/html,x"), Policy::allow, {}},
        {"unknown: outside waits",
         unknownFrame("https://example.org/a", frame),
         Policy::decideAtResponse,
         {}},
        {"unknown: authorize waits", unknownFrame(authorize, frame), Policy::decideAtResponse, {}},
        {"unknown: cancellation", unknownFrame(cancellation, workspace), Policy::cancel, {}},
        {"unknown: mail, no gesture", unknownFrame("mailto:a@example.org"), Policy::cancel, {}},
        {"unknown: mail, gesture",
         withGesture(unknownFrame("mailto:a@example.org")),
         Policy::cancel,
         {"desktop.openURL mailto:a@example.org"}},
        {"unknown: tel, gesture", withGesture(unknownFrame("tel:1")), Policy::cancel, {}},
        {"unknown: third-party download",
         unknownFrame("https://example.org/f", frame, true),
         Policy::cancel,
         {}},
        {"unknown: gestured download",
         withGesture(unknownFrame("https://example.org/f", frame, true)),
         Policy::download,
         {}},
        {"unknown: the service's own frame downloads",
         unknownFrame(NavigationPolicy::origin() + "/files/f", workspace + "/x", true),
         Policy::download,
         {}},
        {"unknown: a look-alike origin is not the service's",
         unknownFrame("https://example.org/f", NavigationPolicy::origin() + ".example.org/", true),
         Policy::cancel,
         {}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(decide(testCase.navigation), testCase.policy) << testCase.name;
        EXPECT_EQ(fakes.journal.take(), testCase.effects) << testCase.name;
    }
    EXPECT_TRUE(fakes.authenticationSessions.made.empty());

    // A main-frame redirect whose chain began before its frame was known: the rules see the start.
    auto redirected = [&](std::string start, std::string to) {
        NavigationAction navigation = withGesture(action(std::move(to), subFrame(frame)));
        navigation.redirectedFrom = std::move(start);
        return navigation;
    };
    EXPECT_EQ(decide(redirected("https://example.org/start", "https://example.org/next")),
              Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("desktop.openURL https://example.org/start"));
    EXPECT_EQ(decide(redirected(workspace + "/go", "https://example.org/next")), Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("desktop.openURL https://example.org/next"));
    EXPECT_EQ(decide(redirected(authorize, "https://auth.test/consent")), Policy::cancel);
    EXPECT_EQ(fakes.authenticationSessions.made.size(), 1u);
    fakes.journal.clear();

    // A new window from an unknown frame without a gesture opens and starts nothing.
    for (const auto& url : {workspace, authorize, std::string("https://example.org/")}) {
        EXPECT_EQ(controller->createWebView(*fakes.toolkit.webView,
                                            action(url, subFrame(std::nullopt), std::nullopt)),
                  platform::NewWindowAnswer::none)
            << url;
        EXPECT_THAT(fakes.journal.take(), IsEmpty()) << url;
    }
    controller->createWebView(
        *fakes.toolkit.webView,
        withGesture(action("https://example.org/", subFrame(std::nullopt), std::nullopt)));
    EXPECT_THAT(fakes.journal.take(), ElementsAre("desktop.openURL https://example.org/"));
}

TEST_F(NavigationDecisionsTest, ResponseIsShownWhenItCanBeAndDownloadedOtherwise) {
    using Response = platform::NavigationResponsePolicy;
    struct Case {
        const char* name;
        bool canShow;
        bool mainFrame;
        bool gesture;
        std::optional<std::string> initiator;
        Response policy;
    };
    const std::string service = NavigationPolicy::origin();
    const std::vector<Case> cases = {
        {"main frame page", true, true, false, std::nullopt, Response::allow},
        {"main frame file", false, true, false, std::nullopt, Response::download},
        {"frame page", true, false, false, "https://example.org/", Response::allow},
        {"frame file, gesture", false, false, true, "https://example.org/", Response::download},
        {"frame file from the service", false, false, false, service + "/app/kestrino",
         Response::download},
        {"frame file from a third party", false, false, false, "https://example.org/",
         Response::cancel},
        {"frame file, no initiator", false, false, false, std::nullopt, Response::cancel},
    };
    for (const auto& c : cases) {
        platform::NavigationResponse response;
        response.canShowMIMEType = c.canShow;
        response.isForMainFrame = c.mainFrame;
        response.userGesture = c.gesture;
        response.initiator = c.initiator;
        int calls = 0;
        controller->decidePolicyForNavigationResponse(
            *fakes.toolkit.webView, response,
            platform::CompletionHandler<Response>([&](Response policy) {
                ++calls;
                EXPECT_EQ(policy, c.policy) << c.name;
            }));
        EXPECT_EQ(calls, 1) << c.name;
    }
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(NavigationDecisionsTest, NewWindowRequestsNeverMakeAWindow) {
    using Answer = platform::NewWindowAnswer;
    struct Case {
        std::optional<std::string> url;
        Answer answer;
        std::vector<std::string> effects;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Answer::none, {}},
        {workspace + "/doc", Answer::loadHere, {}},
        {cancellation, Answer::loadHere, {}},
        {"blob:https://x/2", Answer::loadHere, {}},
        {"https://example.org/", Answer::none, {"desktop.openURL https://example.org/"}},
        {"about:blank", Answer::none, {}},
        {"tel:123", Answer::none, {}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(controller->createWebView(*fakes.toolkit.webView,
                                            action(testCase.url, mainFrame(), std::nullopt)),
                  testCase.answer)
            << testCase.url.value_or("(none)");
        EXPECT_EQ(fakes.journal.take(), testCase.effects) << testCase.url.value_or("(none)");
    }
}

TEST_F(NavigationDecisionsTest, AuthorizeAddressStartsTheBrowserAuthenticationAndLoadsNothing) {
    EXPECT_EQ(decide(action(authorize)), Policy::cancel);

    ASSERT_EQ(fakes.authenticationSessions.made.size(), 1u);
    EXPECT_EQ(fakes.authenticationSessions.made[0].callbackScheme, "kestrino");
    EXPECT_TRUE(fakes.authenticationSessions.made[0].url.starts_with(
        NavigationPolicy::origin() + "/kestrino/native-auth.html?authorize="));
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("authentication.makeSession1 " +
                                fakes.authenticationSessions.made[0].url + " kestrino",
                            "session1.start"));

    // The same from a new-window request.
    controller->createWebView(*fakes.toolkit.webView, action(authorize, mainFrame(), std::nullopt));
    EXPECT_EQ(fakes.authenticationSessions.made.size(), 2u);
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("session1.cancel",
                            "authentication.makeSession2 " +
                                fakes.authenticationSessions.made[1].url + " kestrino",
                            "session2.start"));
}

TEST_F(NavigationDecisionsTest, AcceptedCallbackLoadsItsItemsAndBringsTheWindowBack) {
    decide(action(authorize));
    fakes.journal.clear();

    completeSession(0, "kestrino://oauth?error=denied&error_code=7&error_description=no");

    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("webView.loadRequest " + workspace +
                                "?error=denied&error_code=7&error_description=no",
                            "window.makeKeyAndOrderFront", "application.bringToFront"));
    EXPECT_EQ(fakes.toolkit.webView->loads.back().timeoutInterval, std::chrono::seconds(60));
    // Ended: a second report of the same session does nothing.
    completeSession(0, "kestrino://oauth?code=again");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(NavigationDecisionsTest, MissingOrRefusedCallbackLoadsTheWorkspaceAsDenied) {
    for (const auto& callback :
         {std::optional<std::string>(), std::optional<std::string>("kestrino://oauth?state=1"),
          std::optional<std::string>("kestrino://oauth?error_description=x"),
          std::optional<std::string>("kestrino://other?code=1")}) {
        decide(action(authorize));
        fakes.journal.clear();
        completeSession(fakes.authenticationSessions.made.size() - 1, callback);
        EXPECT_THAT(fakes.journal.take(), ElementsAre("webView.loadRequest " + deniedAddress))
            << callback.value_or("(none)");
    }
}

TEST_F(NavigationDecisionsTest, OnlyTheNewestOfTwoQuickAuthenticationsIsActedOn) {
    decide(action(authorize));
    decide(action(authorize));
    fakes.journal.clear();

    completeSession(0, "kestrino://oauth?code=first");
    EXPECT_THAT(fakes.journal.take(), IsEmpty());

    // The second session is still the one held: cancelling through the page reaches it.
    EXPECT_EQ(decide(action(cancellation)), Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("session2.cancel"));
    completeSession(1, "kestrino://oauth?code=second");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(NavigationDecisionsTest, OnlyTheWorkspaceMainFrameCancelsARunningAuthentication) {
    struct Case {
        const char* name;
        NavigationAction navigation;
        bool cancels;
    };
    const std::vector<Case> cases = {
        {"sub-frame source", action(cancellation, subFrame(), mainFrame()), false},
        {"sub-frame target", action(cancellation, mainFrame(), subFrame()), false},
        {"no target frame", action(cancellation, mainFrame(), std::nullopt), false},
        {"no source address", action(cancellation, mainFrame(std::nullopt), mainFrame()), false},
        {"source outside the workspace",
         action(cancellation, mainFrame("https://example.org/"), mainFrame()), false},
        {"the workspace page itself", action(cancellation), true},
    };
    decide(action(authorize));
    for (const auto& testCase : cases) {
        fakes.journal.clear();
        EXPECT_EQ(decide(testCase.navigation), Policy::cancel) << testCase.name;
        const auto entries = fakes.journal.take();
        EXPECT_EQ(entries == std::vector<std::string>{"session1.cancel"}, testCase.cancels)
            << testCase.name;
        if (!testCase.cancels) {
            EXPECT_TRUE(entries.empty()) << testCase.name;
        }
    }
    // Cancelled: its late report is ignored and nothing is loaded.
    completeSession(0, "kestrino://oauth?code=late");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(NavigationDecisionsTest, SessionThatCannotStartRestoresThePageThenAlertsOnce) {
    fakes.authenticationSessions.sessionsStart = false;
    decide(action(authorize));

    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("authentication.makeSession1 " +
                                fakes.authenticationSessions.made[0].url + " kestrino",
                            "session1.start", "webView.loadRequest " + deniedAddress,
                            "window.beginSheet 認証画面を開けませんでした"));
    auto& sheets = fakes.toolkit.window->sheets;
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].alert.informativeText, "既定のブラウザを確認し、もう一度お試しください。");
    EXPECT_THAT(sheets[0].alert.buttons, IsEmpty());
    fakes.toolkit.window->answerAlert(platform::AlertAnswer::firstButton);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());

    completeSession(0, std::nullopt);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

}  // namespace
}  // namespace kestrino
