// What the controller does with the navigation decisions: the sign-ins they start or end, what
// reaches the browser, and the save dialogs that frames' files get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/KestrinoApp.h"
#include "fakes/FakeDownload.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Policy = platform::NavigationActionPolicy;
using testing::pageNavigatesOnClick;

const std::string workspace = NavigationPolicy::workspace();
const std::string cancellation = NavigationPolicy::authenticationCancellation();
const std::string authorize = "https://" + std::string(build::authorizationHost) +
                              "/auth/v1/authorize?provider=google&redirect_to=" + workspace +
                              "&code_challenge_method=s256&code_challenge=abc";
const std::string deniedAddress = workspace + "?error=access_denied";
const std::string frame = "https://attacker.example/embed";

class NavigationDecisionsTest : public testing::LaunchedController {
protected:
    void SetUp() override {
        LaunchedController::SetUp();
        webView().currentURL = workspace;
    }

    Policy clickTo(const std::string& url) {
        return pageNavigatesOnClick(*controller, webView(), url).policy;
    }

    // A navigation with no report before it: a cross-site frame's, as far as anyone can tell.
    Policy fromNowhere(const std::string& url, bool engineGesture = false) {
        platform::EngineNavigation navigation;
        navigation.url = url;
        navigation.userGesture = engineGesture;
        navigation.referrer = "https://attacker.example/";
        return controller->decideNavigation(webView(), navigation).policy;
    }

    void completeSession(std::size_t index, std::optional<std::string> callback) {
        fakes.authenticationSessions.made.at(index).completion(std::move(callback));
        fakes.mainQueue.runUntilIdle();
    }

    // The slot receives what the engine is told.
    std::shared_ptr<std::optional<std::optional<std::filesystem::path>>> askDestination(
        testing::FakeDownload& download, std::string suggested) {
        auto told = std::make_shared<std::optional<std::optional<std::filesystem::path>>>();
        controller->decideDestination(
            download, suggested,
            platform::CompletionHandler<std::optional<std::filesystem::path>>(
                [told](std::optional<std::filesystem::path> path) { *told = std::move(path); }));
        return told;
    }

    // A file from a frame after the user clicked in it, and its download.
    std::shared_ptr<testing::FakeDownload> frameFile(const std::string& name,
                                                     const std::string& url) {
        controller->navigationReported(webView(), platform::ActivationReport{false, frame});
        const auto policy = controller->decideResponse(webView(), {url, false, false});
        EXPECT_EQ(policy, platform::NavigationResponsePolicy::download) << url;
        auto download = std::make_shared<testing::FakeDownload>(fakes.journal, name);
        download->address = url;
        controller->navigationDidBecomeDownload(webView(), download);
        return download;
    }
};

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

TEST_F(NavigationDecisionsTest, AFramesFilesGetOneSaveDialogAtATimeNamingTheirSite) {
    auto first = frameFile("first", "https://attacker.example/a.zip");
    auto second = frameFile("second", "https://attacker.example/b.zip");
    fakes.journal.clear();

    const auto secondDestination = askDestination(*second, "b.zip");
    const auto firstDestination = askDestination(*first, "a.zip");
    // The first to ask shows its dialog, naming the site; the other is refused at once.
    ASSERT_TRUE(firstDestination->has_value());
    EXPECT_EQ(**firstDestination, std::nullopt);
    EXPECT_THAT(
        fakes.journal.take(),
        ElementsAre("window.showSaveDialog attacker.example からのファイルを保存 [b.zip] folders"));
    window().answerSave(std::nullopt);
    fakes.mainQueue.runUntilIdle();
    ASSERT_TRUE(secondDestination->has_value());
    EXPECT_EQ(**secondDestination, std::nullopt);
    fakes.journal.clear();

    // Answered: the next file of a frame may ask again. The page's own file is asked as always.
    auto third = frameFile("third", "https://attacker.example/c.zip");
    askDestination(*third, "c.zip");
    auto own = std::make_shared<testing::FakeDownload>(fakes.journal, "own");
    controller->navigationDidBecomeDownload(webView(), own);
    askDestination(*own, "export.csv");
    EXPECT_THAT(
        fakes.journal.take(),
        ElementsAre("third.setDelegate",
                    "window.showSaveDialog attacker.example からのファイルを保存 [c.zip] folders",
                    "own.setDelegate",
                    "window.showSaveDialog ファイルを保存 [export.csv] folders"));
}

TEST_F(NavigationDecisionsTest, AuthorizeAddressStartsTheBrowserAuthenticationAndLoadsNothing) {
    EXPECT_EQ(clickTo(authorize), Policy::cancel);

    ASSERT_EQ(fakes.authenticationSessions.made.size(), 1u);
    EXPECT_EQ(fakes.authenticationSessions.made[0].callbackScheme, "kestrino");
    EXPECT_TRUE(fakes.authenticationSessions.made[0].url.starts_with(
        NavigationPolicy::origin() + "/kestrino/native-auth.html?authorize="));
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
    controller->createWebView(webView(), opened);
    EXPECT_EQ(fakes.authenticationSessions.made.size(), 2u);
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("session1.cancel",
                            "authentication.makeSession2 " +
                                fakes.authenticationSessions.made[1].url + " kestrino",
                            "session2.start"));
    // That click is spent.
    controller->createWebView(webView(), opened);
    EXPECT_EQ(fakes.authenticationSessions.made.size(), 2u);
}

TEST_F(NavigationDecisionsTest, AcceptedCallbackLoadsItsItemsAndBringsTheWindowBack) {
    clickTo(authorize);
    fakes.journal.clear();

    completeSession(0, "kestrino://oauth?error=denied&error_code=7&error_description=no");

    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("webView.loadRequest " + workspace +
                                "?error=denied&error_code=7&error_description=no",
                            "window.present", "application.bringToFront"));
    EXPECT_EQ(webView().loads.back().timeoutInterval, std::chrono::seconds(60));
    // Ended: a second report of the same session does nothing.
    completeSession(0, "kestrino://oauth?code=again");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(NavigationDecisionsTest, MissingOrRefusedCallbackLoadsTheWorkspaceAsDenied) {
    for (const auto& callback :
         {std::optional<std::string>(), std::optional<std::string>("kestrino://oauth?state=1"),
          std::optional<std::string>("kestrino://oauth?error_description=x"),
          std::optional<std::string>("kestrino://other?code=1")}) {
        clickTo(authorize);
        fakes.journal.clear();
        completeSession(fakes.authenticationSessions.made.size() - 1, callback);
        EXPECT_THAT(fakes.journal.take(), ElementsAre("webView.loadRequest " + deniedAddress))
            << callback.value_or("(none)");
    }
}

TEST_F(NavigationDecisionsTest, OnlyTheNewestOfTwoQuickAuthenticationsIsActedOn) {
    clickTo(authorize);
    clickTo(authorize);
    fakes.journal.clear();

    completeSession(0, "kestrino://oauth?code=first");
    EXPECT_THAT(fakes.journal.take(), IsEmpty());

    // The second session is still the one held: cancelling through the page reaches it.
    controller->navigationReported(webView(), platform::NavigateReport{cancellation, false, false});
    platform::EngineNavigation cancel;
    cancel.url = cancellation;
    EXPECT_EQ(controller->decideNavigation(webView(), cancel).policy, Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("session2.cancel"));
    completeSession(1, "kestrino://oauth?code=second");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(NavigationDecisionsTest, OnlyTheWorkspaceMainFrameCancelsARunningAuthentication) {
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
    EXPECT_THAT(fakes.journal.take(), IsEmpty());

    webView().currentURL = workspace;
    controller->navigationReported(webView(), platform::NavigateReport{cancellation, false, false});
    EXPECT_EQ(controller->decideNavigation(webView(), cancel).policy, Policy::cancel);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("session1.cancel"));
    // Cancelled: its late report is ignored and nothing is loaded.
    completeSession(0, "kestrino://oauth?code=late");
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(NavigationDecisionsTest, SessionThatCannotStartRestoresThePageThenAlertsOnce) {
    fakes.authenticationSessions.sessionsStart = false;
    clickTo(authorize);

    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("authentication.makeSession1 " +
                                fakes.authenticationSessions.made[0].url + " kestrino",
                            "session1.start", "webView.loadRequest " + deniedAddress,
                            "window.showAlert 認証画面を開けませんでした"));
    auto& sheets = window().sheets;
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].alert.body, "既定のブラウザを確認し、もう一度お試しください。");
    EXPECT_THAT(sheets[0].alert.buttons, IsEmpty());
    window().answerAlert(platform::AlertAnswer::firstButton);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());

    completeSession(0, std::nullopt);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

}  // namespace
}  // namespace kestrino
