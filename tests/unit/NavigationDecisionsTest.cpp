// What the controller does with the navigation decisions: what reaches the browser. The sign-ins
// they start or end are in AuthenticationTest, the save dialogs of frames' files in
// DownloadSavingTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "navigation/NavigationPolicy.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Policy = platform::NavigationActionPolicy;
using testing::pageNavigatesOnClick;

const std::string workspace = NavigationPolicy::workspace();

using NavigationDecisionsTest = testing::WorkspaceShownController;

TEST_F(NavigationDecisionsTest, HandOffsReachTheDesktopOnlyOnTheUsersClick) {
    EXPECT_EQ(clickTo("https://example.org/x"), Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("desktop.openURL https://example.org/x"));
    EXPECT_EQ(clickTo("mailto:a@example.org"), Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("desktop.openURL mailto:a@example.org"));

    // The page's script, with no click: nothing leaves the window.
    controller->navigationReported(webView(),
                                   platform::NavigateReport{"https://example.org/y", false, false});
    platform::EngineNavigation script;
    script.url = "https://example.org/y";
    EXPECT_EQ(controller->decideNavigation(webView(), script).policy, Policy::cancel);
    // A frame's top.location, even while the engine still counts a gesture.
    EXPECT_EQ(fromNowhere("mailto:a@example.org", true), Policy::cancel);
    EXPECT_EQ(fromNowhere(NavigationPolicy::origin() + "/api/logout"), Policy::cancel);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
    EXPECT_TRUE(fakes.authenticationSessions.made.empty());

    // "Open link" on a frame's outside link: the browser gets it once, the view loads nothing.
    EXPECT_EQ(controller->linkChosen(webView(), "https://example.org/one-time"),
              platform::NewWindowAnswer::none);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("desktop.openURL https://example.org/one-time"));
    EXPECT_EQ(controller->linkChosen(webView(), "blob:https://attacker.example/1"),
              platform::NewWindowAnswer::none);
    EXPECT_EQ(controller->linkChosen(webView(), workspace + "/doc"),
              platform::NewWindowAnswer::loadHere);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

}  // namespace
}  // namespace kestrino
