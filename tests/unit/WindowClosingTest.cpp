// What follows a closed main window and a quit that went ahead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kestrino/BuildSettings.h"
#include "navigation/AuthenticationAddresses.h"
#include "navigation/NavigationPolicy.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the launched controller through windowClosed and shutdown, with and without a sign-in in
// progress, and compares the fakes' shared journal with the exact calls expected. Tests that need
// a sign-in call startAuthentication first; it empties the journal, so only the effects of the
// closing are compared.
class WindowClosingTest : public testing::LaunchedController {
protected:
    void startAuthentication() {
        const std::string authorize =
            "https://" + std::string(build::authorizationHost) +
            "/auth/v1/authorize?provider=apple&redirect_to=" + NavigationPolicy::workspace() +
            "&code_challenge_method=s256&code_challenge=xyz";
        // Makes sure the policy takes the address for an authorization; otherwise the click would
        // start no session to end.
        ASSERT_TRUE(NavigationPolicy::isAuthorization(authorize));
        testing::pageNavigatesOnClick(*controller, webView(), authorize);
        fakes.journal.clear();
    }
};

TEST_F(WindowClosingTest, ClosingWithoutAnAuthenticationLoadsNothingAndKeepsRunning) {
    controller->windowClosed(window());
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(WindowClosingTest, ClosingDuringAnAuthenticationEndsItAndLoadsTheWorkspaceAsDenied) {
    startAuthentication();
    controller->windowClosed(window());
    // ElementsAre also fixes the order: the session is cancelled before the workspace loads.
    EXPECT_THAT(
        fakes.journal.take(),
        ElementsAre("session1.cancel", "webView.loadRequest " + NavigationPolicy::workspace() +
                                           "?error=access_denied"));
    // The ended session's late report is ignored.
    fakes.authenticationSessions.made[0].completion(std::string("kestrino://oauth?code=late"));
    // Anything the late report had queued would reach the journal only once the queue is drained.
    fakes.mainQueue.runUntilIdle();
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(WindowClosingTest, CloseOfAnotherWindowChangesNothing) {
    startAuthentication();
    testing::FakeWindow other(fakes.journal, platform::WindowSpec{});
    controller->windowClosed(other);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(WindowClosingTest, TerminationDuringAnAuthenticationEndsItAndLoadsNothing) {
    startAuthentication();
    controller->shutdown();
    // The whole journal is matched, so a workspace load after the cancel would fail here.
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("session1.cancel"));
}

}  // namespace
}  // namespace kestrino
