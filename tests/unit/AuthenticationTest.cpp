// Authentication in the user's browser: the sessions that navigation decisions start and end,
// the callback that comes back, and a session that cannot start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Authentication.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Policy = platform::NavigationActionPolicy;
using testing::pageNavigatesOnClick;

// Set before main and in the order written, so it has to stand above the strings built from it.
const std::string workspace = NavigationPolicy::workspace();
const std::string cancellation = NavigationPolicy::authenticationCancellation();
// Meets what the policy asks of an authorize address. The redirect target is left unescaped, which
// is still read as one item since it holds no '&' or '#'.
const std::string authorize = "https://" + std::string(build::authorizationHost) +
                              "/auth/v1/authorize?provider=google&redirect_to=" + workspace +
                              "&code_challenge_method=s256&code_challenge=abc";
const std::string deniedAddress = workspace + "?error=access_denied";
const std::string frame = "https://attacker.example/embed";

class AuthenticationTest : public testing::WorkspaceShownController {
protected:
    // Sessions are indexed from 0 here but numbered from 1 in the journal, so index 0 is session1.
    // The fake keeps the completion after a session has ended, which lets tests report the same
    // one twice or late.
    void completeSession(std::size_t index, std::optional<std::string> callback) {
        fakes.authenticationSessions.made.at(index).completion(std::move(callback));
        // Runs work waiting on the main queue, so that effects of the completion are in the
        // journal before the test looks.
        fakes.mainQueue.runUntilIdle();
    }
};

TEST_F(AuthenticationTest, AuthorizeAddressStartsTheBrowserAuthenticationAndLoadsNothing) {
    EXPECT_EQ(clickTo(authorize), Policy::cancel);

    ASSERT_EQ(fakes.authenticationSessions.made.size(), 1u);
    EXPECT_EQ(fakes.authenticationSessions.made[0].callbackScheme, "kestrino");
    EXPECT_TRUE(fakes.authenticationSessions.made[0].url.starts_with(
        NavigationPolicy::origin() + "/kestrino/native-auth.html?authorize="));
    // ElementsAre wants the whole journal in this order, so a page load would appear as an extra
    // entry and fail. Taking the entries also empties the journal for the next step.
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("authentication.makeSession1 " +
                                fakes.authenticationSessions.made[0].url + " kestrino",
                            "session1.start"));

    // The same from a new-window request after a click in the page.
    controller->navigationReported(webView(), platform::ActivationReport{true, workspace});
    platform::EngineNavigation opened;
    opened.url = authorize;
    opened.newWindow = true;
    opened.userGesture = true;
    controller->newWindowRequested(webView(), opened);
    EXPECT_EQ(fakes.authenticationSessions.made.size(), 2u);
    // The running session is cancelled before its successor is made, so the two never run side by
    // side.
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("session1.cancel",
                            "authentication.makeSession2 " +
                                fakes.authenticationSessions.made[1].url + " kestrino",
                            "session2.start"));
    // That click is spent.
    controller->newWindowRequested(webView(), opened);
    // The same request without a fresh activation report starts nothing: one click pays for one
    // session.
    EXPECT_EQ(fakes.authenticationSessions.made.size(), 2u);
}

TEST_F(AuthenticationTest, AcceptedCallbackLoadsItsItemsAndBringsTheWindowBack) {
    clickTo(authorize);
    fakes.journal.clear();

    completeSession(0, "kestrino://oauth?error=denied&error_code=7&error_description=no");

    // The items reach the workspace address in the callback's order, and the window is presented
    // after the load is requested.
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("webView.loadRequest " + workspace +
                                "?error=denied&error_code=7&error_description=no",
                            "window.present"));
    EXPECT_EQ(webView().loads.back().timeoutInterval, std::chrono::seconds(60));
    // Ended: a second report of the same session does nothing.
    completeSession(0, "kestrino://oauth?code=again");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(AuthenticationTest, MissingOrRefusedCallbackLoadsTheWorkspaceAsDenied) {
    // No callback at all, an unknown item, a detail without code or error, and another host: each
    // ends the same way.
    for (const auto& callback :
         {std::optional<std::string>(), std::optional<std::string>("kestrino://oauth?state=1"),
          std::optional<std::string>("kestrino://oauth?error_description=x"),
          std::optional<std::string>("kestrino://other?code=1")}) {
        clickTo(authorize);
        fakes.journal.clear();
        // Each pass adds a session, so the newest is the last one made.
        completeSession(fakes.authenticationSessions.made.size() - 1, callback);
        // Unlike an accepted callback, this one does not present the window.
        EXPECT_THAT(fakes.journal.take(), ElementsAre("webView.loadRequest " + deniedAddress))
            << callback.value_or("(none)");
    }
}

TEST_F(AuthenticationTest, OnlyTheNewestOfTwoQuickAuthenticationsIsActedOn) {
    clickTo(authorize);
    clickTo(authorize);
    fakes.journal.clear();

    // The second click cancelled this session, so even its valid code must have no effect.
    completeSession(0, "kestrino://oauth?code=first");
    EXPECT_THAT(fakes.journal.take(), IsEmpty());

    // The second session is still the one held: cancelling through the page reaches it.
    controller->navigationReported(webView(), platform::NavigateReport{cancellation, false, false});
    platform::EngineNavigation cancel;
    cancel.url = cancellation;
    // The cancellation address is a signal from the page and is not loaded, hence the cancel
    // policy; ending the session is a separate effect, seen in the journal.
    EXPECT_EQ(controller->decideNavigation(webView(), cancel).policy, Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("session2.cancel"));
    completeSession(1, "kestrino://oauth?code=second");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(AuthenticationTest, OnlyTheWorkspaceMainFrameCancelsARunningAuthentication) {
    clickTo(authorize);
    fakes.journal.clear();
    // A frame's top.location, a frame's link clicked by the user, and the page's own navigation
    // while another site's page is shown: none cancels.
    EXPECT_EQ(fromNowhere(cancellation), Policy::cancel);
    controller->navigationReported(webView(),
                                   platform::TopLinkClickReport{cancellation, false, frame, false});
    EXPECT_EQ(fromNowhere(cancellation, true), Policy::cancel);
    webView().currentURL = "https://example.org/";
    controller->navigationReported(webView(), platform::NavigateReport{cancellation, false, false});
    platform::EngineNavigation cancel;
    cancel.url = cancellation;
    EXPECT_EQ(controller->decideNavigation(webView(), cancel).policy, Policy::cancel);
    // One check for all three attempts. Each was answered with cancel, so only the journal can
    // show that the session was left alone.
    EXPECT_THAT(fakes.journal.take(), IsEmpty());

    // The report and navigation are the same as just before; the only change is the address shown
    // in the view, so that is what allows the cancel.
    webView().currentURL = workspace;
    controller->navigationReported(webView(), platform::NavigateReport{cancellation, false, false});
    EXPECT_EQ(controller->decideNavigation(webView(), cancel).policy, Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("session1.cancel"));
    // Cancelled: its late report is ignored and nothing is loaded.
    completeSession(0, "kestrino://oauth?code=late");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(AuthenticationTest, SessionThatCannotStartRestoresThePageThenAlertsOnce) {
    // Must be set before the click, as the session is made and started during it.
    fakes.authenticationSessions.sessionsStart = false;
    clickTo(authorize);

    // The page is sent to the denied address before the alert is shown, so it has already left the
    // sign-in when the user reads the message.
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("authentication.makeSession1 " +
                                fakes.authenticationSessions.made[0].url + " kestrino",
                            "session1.start", "webView.loadRequest " + deniedAddress,
                            "window.showAlert 認証画面を開けませんでした"));
    auto& dialogs = window().dialogs;
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].alert.body, "既定のブラウザを確認し、もう一度お試しください。");
    EXPECT_THAT(dialogs[0].alert.buttons, IsEmpty());
    window().answerAlert(platform::AlertAnswer::firstButton);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());

    // A late report from the session that failed to start must not load the page or alert a second
    // time.
    completeSession(0, std::nullopt);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

// The part alone, with its owner's hooks recorded.
class AuthenticationPartTest : public ::testing::Test {
protected:
    // The hooks capture the fixture's this pointer, so the part must not call them once the test
    // is over. They write to one list, which keeps their order.
    std::shared_ptr<Authentication> make() {
        return std::make_shared<Authentication>(
            fakes.authenticationSessions,
            Authentication::Hooks{
                .load = [this](const std::string& url) { hooks.push_back("load " + url); },
                .presentWindow = [this] { hooks.push_back("presentWindow"); },
                .alert =
                    [this](const platform::Alert& alert) {
                        hooks.push_back("alert " + alert.heading);
                    },
            });
    }

    testing::FakePlatform fakes;
    std::vector<std::string> hooks;
};

TEST_F(AuthenticationPartTest, AddressThatIsNoAuthorizationStartsNothing) {
    auto authentication = make();
    for (const auto& url : {workspace, std::string("https://example.org/auth/v1/authorize"),
                            std::string("not an address")}) {
        authentication->begin(url);
    }
    EXPECT_TRUE(fakes.authenticationSessions.made.empty());
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
    EXPECT_THAT(hooks, IsEmpty());
}

TEST_F(AuthenticationPartTest, EndOfASessionWhoseOwnerIsGoneTouchesNothing) {
    for (const auto& callback :
         {std::optional<std::string>(), std::optional<std::string>("kestrino://oauth?code=1")}) {
        auto authentication = make();
        authentication->begin(authorize);
        ASSERT_FALSE(fakes.authenticationSessions.made.empty());
        // Drops the only strong reference the test holds. Were the pending completion to keep the
        // part alive, a hook would be recorded below.
        authentication.reset();
        // Clears whatever the start and the destruction wrote, so only the late report is checked.
        fakes.journal.clear();

        fakes.authenticationSessions.made.back().completion(callback);
        fakes.mainQueue.runUntilIdle();
        EXPECT_THAT(fakes.journal.entries(), IsEmpty());
        EXPECT_THAT(hooks, IsEmpty()) << callback.value_or("(none)");
    }
}

}  // namespace
}  // namespace kestrino
