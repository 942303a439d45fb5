// Load failures, page commands, menus, settings and the about window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::AnyOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Error = platform::NavigationError;
using Failure = platform::NavigationFailure;
using platform::MenuCommand;

// The fixture supplies a launched controller, so tests can use webView() and the toolkit's views
// directly.
class PageCommandsTest : public testing::LaunchedController {};

// The handlers are called directly with the fake web view, as the engine would call them. A
// cancelled load must leave both views untouched, because a navigation the rules refuse is no
// failure to show the user.
TEST_F(PageCommandsTest, FailureViewFollowsLoadsAndIgnoresCancellations) {
    auto& failure = *fakes.toolkit.failureView;
    auto& bar = *fakes.toolkit.progress;
    // barHidden is the state after the event, not a change. Failures after commit and an ended
    // process expect false: they show the failure view but leave the bar as it was.
    struct Case {
        const char* name;
        std::function<void()> event;
        bool failureShown;
        bool barHidden;
    };
    // Each row starts from: failure view hidden, bar visible.
    const std::vector<Case> cases = {
        {"finished", [&] { controller->loadFinished(webView()); }, false, true},
        {"failed before commit",
         [&] { controller->loadFailedBeforeCommit(webView(), Error{Failure::failed}); }, true,
         true},
        {"timed out before commit",
         [&] { controller->loadFailedBeforeCommit(webView(), Error{Failure::timedOut}); }, true,
         true},
        {"cancelled before commit",
         [&] { controller->loadFailedBeforeCommit(webView(), Error{Failure::cancelled}); }, false,
         false},
        {"failed after commit",
         [&] { controller->loadFailedAfterCommit(webView(), Error{Failure::failed}); }, true,
         false},
        {"cancelled after commit",
         [&] { controller->loadFailedAfterCommit(webView(), Error{Failure::cancelled}); }, false,
         false},
        {"process ended", [&] { controller->webProcessTerminated(webView()); }, true, false},
    };
    for (const auto& testCase : cases) {
        // Both fields are reset and the journal is cleared before the event, so no row depends on
        // the one before it. Each also accepts an empty journal, which is what lets the cancelled
        // rows pass without any view call.
        failure.hidden = true;
        bar.hidden = false;
        fakes.journal.clear();
        testCase.event();
        EXPECT_EQ(!failure.hidden, testCase.failureShown) << testCase.name;
        EXPECT_EQ(bar.hidden, testCase.barHidden) << testCase.name;
        // Only the two views change: nothing reloads by itself.
        EXPECT_THAT(fakes.journal.take(), Each(AnyOf(StartsWith("failureView.setHidden "),
                                                     StartsWith("progress.setHidden "))))
            << testCase.name;
    }

    // A finished load, through back for instance, hides a shown failure view again.
    failure.hidden = false;
    // The loop's "finished" row starts with the view already hidden, so it could not tell hiding
    // from doing nothing. This call can.
    controller->loadFinished(webView());
    EXPECT_TRUE(failure.hidden);
}

// Zoom moves by adding or subtracting 0.1 from the current value without rounding, then clamps to
// 0.7 and 2.0. For example 1.1 + 0.1 gives 1.2000000000000002. EXPECT_EQ compares exactly, so
// rounding or computing from a step count would fail here.
TEST_F(PageCommandsTest, ZoomStepsAreExactDoubleArithmeticWithinTheBounds) {
    const std::vector<double> zoomingIn = {1.1,
                                           1.2000000000000002,
                                           1.3000000000000003,
                                           1.4000000000000004,
                                           1.5000000000000004,
                                           1.6000000000000005,
                                           1.7000000000000006,
                                           1.8000000000000007,
                                           1.9000000000000008,
                                           2.0,
                                           2.0};
    for (const double expected : zoomingIn) {
        controller->zoomIn();
        EXPECT_EQ(webView().zoom, expected);
    }
    // The tenth step in would have ended slightly above 2.0 and was clamped, so stepping back
    // gives a plain 1.9 and not the 1.9000000000000008 met on the way up.
    controller->zoomOut();
    EXPECT_EQ(webView().zoom, 1.9);

    controller->zoomReset();
    EXPECT_EQ(webView().zoom, 1.0);
    // The fourth step would reach about 0.6 and is clamped to 0.7; the fifth stays there. Stepping
    // in afterwards starts from exactly 0.7, hence 0.7999999999999999 and not 0.8.
    for (const double expected : {0.9, 0.8, 0.7000000000000001, 0.7, 0.7}) {
        controller->zoomOut();
        EXPECT_EQ(webView().zoom, expected);
    }
    controller->zoomIn();
    EXPECT_EQ(webView().zoom, 0.7999999999999999);

    // A value off the 0.1 steps shows that reset assigns 1.0 instead of stepping towards it.
    webView().zoom = 1.37;
    controller->zoomReset();
    EXPECT_EQ(webView().zoom, 1.0);
}

TEST_F(PageCommandsTest, BackAndForwardAreEnabledOnlyWhereTheHistoryGoes) {
    // All four combinations are tried, so that swapping back and forward, or tying one to the
    // other, would be noticed. Reload and zoom stay enabled throughout.
    for (const bool back : {false, true}) {
        for (const bool forward : {false, true}) {
            webView().backAvailable = back;
            webView().forwardAvailable = forward;
            EXPECT_EQ(controller->isMenuCommandEnabled(MenuCommand::goBack), back);
            EXPECT_EQ(controller->isMenuCommandEnabled(MenuCommand::goForward), forward);
            EXPECT_TRUE(controller->isMenuCommandEnabled(MenuCommand::reload));
            EXPECT_TRUE(controller->isMenuCommandEnabled(MenuCommand::zoomOut));
        }
    }
    // Sent without testing first: the menu keeps the items disabled instead.
    controller->goBack();
    controller->goForward();
    controller->printPage();
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("webView.goBack", "webView.goForward", "webView.print"));

    // This controller is constructed but never launched, so it has no history to ask about. The
    // query must still answer: false for back and forward, true for zoom. The platform is declared
    // first and therefore outlives the controller built on it.
    testing::FakePlatform fresh;
    auto early = std::make_shared<KestrinoApp>(fresh.platform);
    EXPECT_FALSE(early->isMenuCommandEnabled(MenuCommand::goBack));
    EXPECT_FALSE(early->isMenuCommandEnabled(MenuCommand::goForward));
    EXPECT_TRUE(early->isMenuCommandEnabled(MenuCommand::zoomIn));
}

TEST_F(PageCommandsTest, MenusAreBuiltBeforeTheWindowWithTheirShortcuts) {
    const auto& menus = fakes.application.menus;
    std::vector<std::string> titles;
    for (const auto& menu : menus) {
        titles.push_back(menu.title);
    }
    EXPECT_THAT(titles,
                ElementsAre("Kestrino", "ファイル", "編集", "表示", "ウィンドウ", "ヘルプ"));

    // Returns the first item with the command, or nullptr. Separators are skipped so that their
    // command value cannot produce a match. The pointer refers into the fake's menus and stays
    // valid while those are unchanged.
    auto find = [&](MenuCommand command) -> const platform::MenuItem* {
        for (const auto& menu : menus) {
            for (const auto& item : menu.items) {
                if (!item.isSeparator && item.command == command) {
                    return &item;
                }
            }
        }
        return nullptr;
    };
    // The toolkit flag is not a property of the item; it is compared with isToolkitCommand, which
    // tells commands the toolkit carries out itself from those the controller must handle.
    struct Expected {
        MenuCommand command;
        const char* title;
        const char* key;
        bool toolkit;
    };
    const std::vector<Expected> expected = {
        {MenuCommand::checkForUpdates, "アップデートを確認…", "", false},
        {MenuCommand::settings, "設定…", ",", false},
        {MenuCommand::hide, "Kestrinoを隠す", "h", true},
        {MenuCommand::quit, "Kestrinoを終了", "q", true},
        {MenuCommand::showWindow, "Kestrinoを開く", "0", false},
        {MenuCommand::closeWindow, "ウィンドウを閉じる", "w", true},
        {MenuCommand::printPage, "プリント…", "p", false},
        {MenuCommand::copy, "コピー", "c", true},
        {MenuCommand::goBack, "戻る", "[", false},
        {MenuCommand::zoomIn, "拡大", "+", false},
        {MenuCommand::zoomReset, "実際のサイズ", "", false},
        {MenuCommand::maximize, "拡大／縮小", "", true},
        {MenuCommand::feedback, "不具合・ご意見を送る…", "", false},
    };
    for (const auto& row : expected) {
        const auto* item = find(row.command);
        // ASSERT ends the test here, since the next lines dereference the item.
        ASSERT_NE(item, nullptr) << row.title;
        EXPECT_EQ(item->title, row.title);
        EXPECT_EQ(item->key, row.key) << row.title;
        EXPECT_EQ(platform::isToolkitCommand(row.command), row.toolkit) << row.title;
    }
    // The application's reference has to be locked before comparing, so it does not keep the
    // controller alive by itself.
    EXPECT_EQ(fakes.application.menuHandler.lock(), controller);
}

// ElementsAre demands the exact list in order, so copy and quit are covered by being absent from
// it: activating them must leave no entry.
TEST_F(PageCommandsTest, MenuActionsReachTheirCommands) {
    controller->activateMenuCommand(MenuCommand::checkForUpdates);
    controller->activateMenuCommand(MenuCommand::zoomIn);
    controller->activateMenuCommand(MenuCommand::helpPage);
    // The toolkit's own commands do nothing in the controller.
    controller->activateMenuCommand(MenuCommand::copy);
    controller->activateMenuCommand(MenuCommand::quit);
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("updater.checkForUpdates", "webView.setPageZoom 1.1",
                            "desktop.openURL " + NavigationPolicy::origin() + "/kestrino#flow"));
    EXPECT_DOUBLE_EQ(webView().zoom, 1.1);
}

// Four calls give exactly four desktop entries. An entry from the web view would break the match,
// which is how the test shows that the page stays where it is. The support address comes from the
// build settings, not from the service's origin.
TEST_F(PageCommandsTest, InformationLinksOpenInTheBrowserAndLeaveThePage) {
    controller->helpPage();
    controller->support();
    controller->privacy();
    controller->feedback();
    const std::string origin = NavigationPolicy::origin();
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("desktop.openURL " + origin + "/kestrino#flow",
                            "desktop.openURL " + std::string(build::donationPageURL),
                            "desktop.openURL " + origin + "/privacy",
                            "desktop.openURL " + origin + "/contact"));
}

TEST_F(PageCommandsTest, OpenInBrowserHandsOverOnlyTheWorkspaceAddressTheWindowShows) {
    const std::string origin = NavigationPolicy::origin();
    struct Row {
        std::optional<std::string> shown;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {origin + "/app/kestrino/t/42?view=board#c7", true},
        {origin + "/app/kestrino", true},
        {origin + "/privacy", false},
        {std::nullopt, false},
        {"about:blank", false},
        {"blob:" + origin + "/7f1c", false},
        {"https://auth.kestrino.test/authorize?client=k", false},
        {"http://" + origin.substr(8) + "/app/kestrino", false},
    };
    for (const auto& row : rows) {
        webView().currentURL = row.shown;
        fakes.journal.clear();
        EXPECT_EQ(controller->isMenuCommandEnabled(MenuCommand::openInBrowser), row.enabled)
            << row.shown.value_or("(none)");
        // The command is activated in disabled rows too: the refusal has to be in the command
        // itself, not just in the menu's enabled state. Accepted addresses are handed over
        // unchanged, including query and fragment.
        controller->activateMenuCommand(MenuCommand::openInBrowser);
        // The window keeps its page: nothing but the hand-off happens.
        if (row.enabled) {
            EXPECT_THAT(fakes.journal.entries(), ElementsAre("desktop.openURL " + *row.shown));
        } else {
            EXPECT_THAT(fakes.journal.entries(), IsEmpty()) << row.shown.value_or("(none)");
        }
    }
    // The lambda is called on the spot so that the search can return from both loops at once.
    const auto* item = [&]() -> const platform::MenuItem* {
        for (const auto& menu : fakes.application.menus) {
            for (const auto& entry : menu.items) {
                if (!entry.isSeparator && entry.command == MenuCommand::openInBrowser) {
                    return &entry;
                }
            }
        }
        return nullptr;
    }();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title, "ブラウザで開く");
    EXPECT_FALSE(platform::isToolkitCommand(MenuCommand::openInBrowser));
}

TEST_F(PageCommandsTest, AboutShowsNameVersionsAndCredits) {
    controller->about();
    ASSERT_EQ(fakes.application.aboutDialogs.size(), 1u);
    const auto& options = fakes.application.aboutDialogs[0];
    EXPECT_EQ(options.applicationName, "Kestrino");
    // A build without a version shows the beta label instead.
    EXPECT_EQ(options.version, std::string(build::version.value_or("ベータ")));
    EXPECT_EQ(options.buildNumber, std::string(build::buildNumber.value_or("")));
    // Splits the credits at newlines. The last line has no newline after it and is added once the
    // loop ends; a trailing newline in the credits would therefore count as a seventh, empty line.
    std::vector<std::string> lines;
    std::string line;
    for (const char c : options.credits) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    // Guards the indexing below: with fewer lines it would read past the end of the vector.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "記録・予定・請求書をひとつに。");
    EXPECT_EQ(lines[1], "無料ベータ版 · 開発支援は任意です。");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Fake Updater 9.9 (Test Licence)");
    // Where the install step put the licence texts, which the about window also opens.
    EXPECT_EQ(lines[5],
              "ライセンス本文は " + std::string(build::licenseDirectory) + " にあります。");
    EXPECT_EQ(options.licensesURL, "file://" + std::string(build::licenseDirectory));
    EXPECT_TRUE(build::licenseDirectory.ends_with("/share/kestrino/licenses"));
}

// The checkbox takes its state from the updater when the window is built, and each toggle writes
// straight back without a confirming step. Closing keeps the window object for the next call.
TEST_F(PageCommandsTest, SettingsWindowIsBuiltOnceAndWritesTheChoiceAtOnce) {
    auto& updater = fakes.updaters.updater;
    // Must be set before settings() is called, because the spec captures the state at that moment.
    updater.automaticChecks = false;
    controller->settings();
    ASSERT_TRUE(fakes.toolkit.settingsSpec.has_value());
    const auto& spec = *fakes.toolkit.settingsSpec;
    EXPECT_EQ(spec.title, "設定");
    EXPECT_EQ(spec.checkboxTitle, "新しいバージョンを自動で確認する");
    EXPECT_FALSE(spec.checkboxOn);
    EXPECT_EQ(spec.height, 310);  // two choices
    // Kept so that the pointer can be compared after reopening.
    auto window = fakes.toolkit.settingsWindow;
    EXPECT_TRUE(window->visible);

    // Calling onToggle stands for the user's click, and both directions are checked so that a
    // handler writing a fixed value would fail.
    spec.onToggle(true);
    EXPECT_TRUE(updater.automaticChecks);
    spec.onToggle(false);
    EXPECT_FALSE(updater.automaticChecks);

    // Reopened, not rebuilt, and not refreshed from the updater.
    window->closeByUser();
    // Changed behind the closed window's back. The single present entry in the journal then shows
    // that reopening neither builds a window nor updates the checkbox.
    updater.automaticChecks = true;
    fakes.journal.clear();
    controller->settings();
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("settingsWindow.present"));
    EXPECT_EQ(fakes.toolkit.settingsWindow, window);
}

}  // namespace
}  // namespace kestrino
