// Files the user drops or pastes onto the page: only the workspace's own top document gets them.
#include <gtest/gtest.h>

#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

class UserFilesTest : public testing::LaunchedController {};

TEST_F(UserFilesTest, OnlyTheWorkspacesTopDocumentReceivesTheUsersFiles) {
    struct Case {
        std::optional<std::string> shown;
        bool accepted;
    };
    const std::string origin = NavigationPolicy::origin();
    const std::vector<Case> cases = {
        {NavigationPolicy::workspace(), true},
        {NavigationPolicy::workspace() + "/channels/general?x=1#m", true},
        {origin + "/login", false},
        {"https://outside.example/app/kestrino", false},
        {"http://" + origin.substr(8) + "/app/kestrino", false},
        // A blob or blank document does not say who made it.
        {"blob:" + origin + "/4a1c", false},
        {"about:blank", false},
        {std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        webView().currentURL = testCase.shown;
        EXPECT_EQ(controller->acceptsUserFiles(webView()), testCase.accepted)
            << testCase.shown.value_or("(none)");
    }
    // Nor a view that is not the window's.
    testing::FakeWebView other(fakes.journal, platform::WebViewConfiguration{});
    other.currentURL = NavigationPolicy::workspace();
    EXPECT_FALSE(controller->acceptsUserFiles(other));
    EXPECT_TRUE(fakes.journal.entries().empty());
}

}  // namespace
}  // namespace kestrino
