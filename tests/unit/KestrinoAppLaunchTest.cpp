// Launch, activation, reopen and the main window, through the platform fakes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/KestrinoApp.h"
#include "app/KestrinoMain.h"
#include "downloads/DownloadDestination.h"
#include "downloads/TemporaryDownloadRecord.h"
#include "fakes/FakePlatform.h"
#include "helpers/ScratchFolder.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "page/UserAgent.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Compared as exact text with what the web view was handed, so a change of event name or quoting
// in the controller has to be made here too.
const std::string resumeScript = "window.dispatchEvent(new Event('kestrino:native-resume'));";

// Each test gets its own fakes, so journal, queue and views start out fresh. The controller is not
// a member: a test holds it as a local, which decides when it dies and lets it go before the fakes
// it was built on.
class KestrinoAppTest : public ::testing::Test {
protected:
    // Runs startup() directly, without an event loop. Work the launch puts off stays in the fake
    // main queue until a test runs or advances it.
    std::shared_ptr<KestrinoApp> launch() {
        auto controller = std::make_shared<KestrinoApp>(fakes.platform);
        controller->startup();
        return controller;
    }

    FakePlatform fakes;
};

// Whether `first` is in the journal and `second` comes after it.
::testing::AssertionResult comesBefore(const std::vector<std::string>& entries,
                                       const std::string& first, const std::string& second) {
    // Only the first occurrence of `first` counts, and the search for `second` starts there. A
    // `second` that came earlier as well would go unnoticed, so this suits steps that happen once,
    // which the launch test checks separately.
    const auto earlier = std::find(entries.begin(), entries.end(), first);
    if (earlier == entries.end()) {
        return ::testing::AssertionFailure() << first << " never happened";
    }
    if (std::find(earlier, entries.end(), second) == entries.end()) {
        return ::testing::AssertionFailure() << second << " did not follow " << first;
    }
    return ::testing::AssertionSuccess();
}

// The full list is matched without regard to order, so harmless reordering passes while a missing,
// repeated or new step fails. The orders that do matter are then checked one by one.
TEST_F(KestrinoAppTest, LaunchRunsItsStepsInTheOrdersThatMatter) {
    auto controller = launch();
    const auto entries = fakes.journal.entries();

    // Every step, once; a call nobody expected fails the test.
    EXPECT_THAT(
        entries,
        UnorderedElementsAre(
            "toolkit.makeWebView", "webView.setNavigationDelegate", "webView.setUIDelegate",
            "webView.setPageServicesDelegate", "notifications.setDelegate",
            "webView.setBackForwardNavigationGesturesEnabled false",
            "webView.setBackgroundColorToWindowBackground",
            "webView.loadRequest " + NavigationPolicy::workspace(), "updaters.makeUpdater",
            "application.setMenubar", "toolkit.makeWindow", "window.setTitle Kestrino",
            "window.setHeaderBarFlat true", "window.setDelegate", "window.setMinSize 640x480",
            "window.saveSizeUnder KestrinoMainWindow", "window.restoreSavedSize KestrinoMainWindow",
            "toolkit.makeProgressIndicator", "progress.setValue 0", "progress.setHidden false",
            "webView.connectEstimatedLoadProgressNotify", "toolkit.makeFailureView",
            "window.setContent", "failureView.setHidden true", "updater.start",
            "updater.automaticallyChecksForUpdates", "updater.sessionInProgress",
            "updater.checkForUpdatesInBackground", "window.present"));
    EXPECT_THAT(fakes.log.lines, IsEmpty());
    // The controller decides the first navigation and answers its dialogs.
    EXPECT_TRUE(fakes.toolkit.webView->delegatesSetAtFirstLoad);
    // The page is asked for before the menu and the window are built, which the engine's load
    // runs beside.
    const std::string firstLoad = "webView.loadRequest " + NavigationPolicy::workspace();
    EXPECT_TRUE(comesBefore(entries, firstLoad, "application.setMenubar"));
    EXPECT_TRUE(comesBefore(entries, firstLoad, "toolkit.makeWindow"));
    // The window is shown last, whole: its content in place, the failure view hidden.
    ASSERT_FALSE(entries.empty());
    // The fatal check before this is needed because back() on an empty vector is undefined
    // behaviour.
    EXPECT_EQ(entries.back(), "window.present");
}

TEST_F(KestrinoAppTest, TemporaryFilesOfAnEarlierRunAreRemovedOnlyOnceTheFirstLoadIsUnderWay) {
    testing::ScratchFolder folder("earlier-run");
    const DownloadDestination left(folder / "report.csv");
    {
        // The inner scope ends this record before the launch, as the end of a process would. The
        // controller gets no object from the test that names the file; it can learn of it only
        // from what remember() left behind.
        TemporaryDownloadRecord earlierRun(fakes.downloadFiles.temporaryFilesRecord,
                                           fakes.downloadFiles.engineScratchSuffixes);
        earlierRun.remember(left.temporary());
    }
    testing::ScratchFolder::write(left.temporary(), "");
    // Only the temporary file was remembered. This neighbour has the same name plus a suffix, and
    // has to be found and removed through the name of the first.
    testing::ScratchFolder::write(left.temporary().string() + ".engine", "partial");

    auto controller = launch();
    // Runs what is already due without reaching the delayed clean-up. Both files must survive this
    // step, otherwise the check after the advance would not show that the delay exists.
    fakes.mainQueue.runUntilIdle();
    // Not on the way to the first frame: the launch has asked for the page, nothing else yet.
    EXPECT_EQ(fakes.toolkit.webView->loads.size(), 1u);
    EXPECT_THAT(folder.entries(), ElementsAre(left.temporary().filename().string(),
                                              left.temporary().filename().string() + ".engine"));

    // Moves the fake clock instead of waiting, so the delay costs the test no real time. A
    // clean-up put off for longer than three seconds would fail here.
    fakes.mainQueue.advance(std::chrono::seconds(3));
    EXPECT_THAT(folder.entries(), IsEmpty());
}

TEST_F(KestrinoAppTest, TheCleanUpOfEarlierRunsDoesNothingOnceTheControllerIsGone) {
    testing::ScratchFolder folder("earlier-run");
    const DownloadDestination left(folder / "report.csv");
    {
        TemporaryDownloadRecord earlierRun(fakes.downloadFiles.temporaryFilesRecord,
                                           fakes.downloadFiles.engineScratchSuffixes);
        earlierRun.remember(left.temporary());
    }
    testing::ScratchFolder::write(left.temporary(), "");
    // Drops the only reference the test has while the clean-up is still waiting. If the queued
    // work kept the controller alive, the file would be gone after the advance; that it remains
    // shows the work holds no ownership.
    launch().reset();
    fakes.mainQueue.advance(std::chrono::seconds(3));
    EXPECT_THAT(folder.entries(), ElementsAre(left.temporary().filename().string()));
}

TEST_F(KestrinoAppTest, FirstRequestIsTheWorkspaceWithProtocolCachingAndSixtySeconds) {
    auto controller = launch();

    ASSERT_EQ(fakes.toolkit.webView->loads.size(), 1u);
    const auto& request = fakes.toolkit.webView->loads.front();
    // Spelled out from the build's host rather than taken from NavigationPolicy::workspace(), so a
    // wrong address in the policy would show here, while tests that compare with the policy would
    // still pass.
    EXPECT_EQ(request.url, "https://" + std::string(build::serviceHost) + "/app/kestrino");
    EXPECT_EQ(request.timeoutInterval, std::chrono::seconds(60));
}

// The argument counts at any position but only as an exact, case-sensitive match. A value after
// "=", a shorter form, a leading space or a single dash all leave the updater on.
TEST_F(KestrinoAppTest, UpdaterIsStartedOnlyWithoutTheWholeSkipArgument) {
    struct Case {
        std::vector<std::string> arguments;
        bool started;
    };
    const std::vector<Case> cases = {
        {{"kestrino"}, true},
        {{"kestrino", "--skip-updates"}, false},
        {{"kestrino", "kestrino://oauth?code=1", "--skip-updates"}, false},
        {{"kestrino", "--Skip-Updates"}, true},
        {{"kestrino", "--skip-updates=1"}, true},
        {{"kestrino", "--skip-update"}, true},
        {{"kestrino", " --skip-updates"}, true},
        {{"kestrino", "-skip-updates"}, true},
    };
    for (const auto& testCase : cases) {
        // A fresh platform for each row: with a shared one, the "updater.start" of an earlier row
        // would still be in the journal and hide a row that never started it.
        FakePlatform local;
        local.application.commandLine = testCase.arguments;
        auto controller = std::make_shared<KestrinoApp>(local.platform);
        controller->startup();

        const auto& entries = local.journal.entries();
        const bool started =
            std::find(entries.begin(), entries.end(), "updater.start") != entries.end();
        EXPECT_EQ(started, testCase.started) << testCase.arguments.back();
        EXPECT_THAT(local.log.lines, IsEmpty()) << testCase.arguments.back();
        // The window opens and the workspace loads either way.
        EXPECT_TRUE(local.toolkit.window->visible);
        EXPECT_EQ(local.toolkit.webView->loads.size(), 1u);
    }
}

TEST_F(KestrinoAppTest, FailedUpdaterStartLogsOneLineWithoutTheErrorAndLaunchGoesOn) {
    // The text is there to be missed: the exact match on the log below fails if any of it is
    // passed on.
    fakes.updaters.updater.startFailure = "secret reason from the updater";
    auto controller = launch();

    EXPECT_THAT(fakes.log.lines,
                ElementsAre("Kestrino could not start its automatic update check."));
    const auto entries = fakes.journal.entries();
    const auto start = std::find(entries.begin(), entries.end(), "updater.start");
    // Fatal, because the range built from this iterator below would otherwise be empty and the
    // message would point at the wrong cause.
    ASSERT_NE(start, entries.end());
    // The tail of the journal shows what a failed start cuts off: no question about automatic
    // checks or a running session and no background check, just the window being presented.
    EXPECT_THAT(std::vector<std::string>(start, entries.end()),
                ElementsAre("updater.start", "window.present"));
}

TEST_F(KestrinoAppTest, MainWindowIsBuiltAsLaidDownAndNotShownBeforeTheLaunchShowsIt) {
    auto controller = std::make_shared<KestrinoApp>(fakes.platform);
    // Stop the launch right after the window is built: the updater start is the next step.
    fakes.application.commandLine = {"kestrino", "--skip-updates"};
    controller->startup();

    const auto& webView = *fakes.toolkit.webView;
    EXPECT_TRUE(webView.configuration.usesPersistentWebsiteData);
    EXPECT_EQ(webView.configuration.applicationNameForUserAgent,
              userAgentApplicationName(build::version));
    EXPECT_FALSE(webView.configuration.javaScriptCanOpenWindowsAutomatically);
    // Said, not left to the engine's default: swipe navigation keeps a picture per history entry.
    EXPECT_EQ(webView.backForwardGesturesEnabled, std::optional<bool>(false));
    EXPECT_TRUE(webView.backgroundIsWindowBackground);

    const auto& window = *fakes.toolkit.window;
    EXPECT_EQ(window.spec.defaultSize, (platform::Size{1180, 800}));
    EXPECT_EQ(window.windowTitle, "Kestrino");
    EXPECT_TRUE(window.headerBarFlat);
    EXPECT_EQ(window.minimum, (platform::Size{640, 480}));
    EXPECT_EQ(window.savedSizeKey, "KestrinoMainWindow");
    // Compared by address, here and for the bar and the failure view: the window must hold the
    // very objects the toolkit made, since the controller goes on changing those.
    EXPECT_EQ(window.contentWebView, fakes.toolkit.webView.get());
    EXPECT_EQ(window.contentProgress, fakes.toolkit.progress.get());
    EXPECT_EQ(window.contentFailureView, fakes.toolkit.failureView.get());

    const auto& progress = *fakes.toolkit.progress;
    EXPECT_EQ(progress.currentValue, 0.0);
    // The bar is visible at zero from the start, so the wait for the first progress report is not
    // blank. It goes away only when progress reaches 1.0.
    EXPECT_FALSE(progress.hidden);

    const auto& failure = *fakes.toolkit.failureView;
    EXPECT_TRUE(failure.hidden);
    EXPECT_EQ(failure.spec.title, "Kestrinoに接続できません");
    EXPECT_EQ(failure.spec.message,
              "ネットワークを確認して、もう一度お試しください。\n保存済みの記録は削除されません。");
    EXPECT_EQ(failure.spec.buttonTitle, "再接続");
}

// A missing version still gives a complete product token, with 1.0.0 standing in, so the user
// agent never ends in a bare slash.
TEST(UserAgentApplicationName, FollowsTheVersionOrFallsBack) {
    EXPECT_EQ(userAgentApplicationName(std::string_view("2.3.4")), "KestrinoMac/2.3.4");
    EXPECT_EQ(userAgentApplicationName(std::nullopt), "KestrinoMac/1.0.0");
    EXPECT_EQ(userAgentApplicationName(std::string_view("")), "KestrinoMac/1.0.0");
}

TEST_F(KestrinoAppTest, ActivationBeforeTheWebViewExistsDoesNothing) {
    auto controller = std::make_shared<KestrinoApp>(fakes.platform);
    controller->becameActive();
    // The empty journal covers the constructor too: creating the controller must not touch the
    // platform, and becameActive() has to cope with there being no web view yet.
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(KestrinoAppTest, ActivationSendsTheResumeEventOnlyWhileTheWorkspaceIsShown) {
    auto controller = launch();
    auto& webView = *fakes.toolkit.webView;
    struct Case {
        std::optional<std::string> shown;
        bool sendsResume;
    };
    const std::string workspace = NavigationPolicy::workspace();
    // Both the origin and the path count. A deeper path with query and fragment is still the
    // workspace; another path on the same origin is not, nor is the same path on another host.
    const std::vector<Case> cases = {
        {workspace, true},
        {workspace + "/channel/7?tab=files#top", true},
        {std::nullopt, false},
        {"about:blank", false},
        {NavigationPolicy::origin() + "/help", false},
        {"https://example.org/app/kestrino", false},
    };
    for (const auto& testCase : cases) {
        webView.currentURL = testCase.shown;
        webView.scripts.clear();
        // Clears the launch's entries on the first pass and the previous row's on later ones, so
        // the exact matches below see only this activation.
        fakes.journal.clear();

        controller->becameActive();

        if (testCase.sendsResume) {
            // Fatal, since the next lines index the first script; a failure here ends the whole
            // test, not just this row.
            ASSERT_EQ(webView.scripts.size(), 1u) << testCase.shown.value_or("(none)");
            EXPECT_EQ(webView.scripts[0].script, resumeScript);
            // Fire and forget: no completion is handed in.
            EXPECT_FALSE(webView.scripts[0].hasCompletion);
            EXPECT_THAT(fakes.journal.entries(), ElementsAre("webView.evaluateJavaScript"));
        } else {
            EXPECT_THAT(webView.scripts, IsEmpty()) << testCase.shown.value_or("(none)");
            EXPECT_THAT(fakes.journal.entries(), IsEmpty());
        }
    }
}

TEST_F(KestrinoAppTest, ReopenBringsTheSameWindowBackWithoutReloading) {
    auto controller = launch();
    // A second strong reference, kept to compare with the toolkit's window afterwards. Had
    // reopening built a new window, the two pointers would differ.
    auto window = fakes.toolkit.window;
    window->close();
    fakes.journal.clear();

    // Closed, then already shown: presented either way.
    for (int reopen = 0; reopen < 2; ++reopen) {
        controller->activate();
        // take() also empties the journal, so the second round cannot pass on the strength of the
        // first round's entry.
        EXPECT_THAT(fakes.journal.take(), ElementsAre("window.present"));
    }
    EXPECT_EQ(fakes.toolkit.window, window);
    EXPECT_TRUE(window->visible);
    // The single load is the one from the launch: closing the window keeps the page and its state,
    // and reopening must not fetch it again.
    EXPECT_EQ(fakes.toolkit.webView->loads.size(), 1u);
}

TEST_F(KestrinoAppTest, ShowWindowBringsTheWindowToTheFront) {
    auto controller = launch();
    fakes.journal.clear();
    controller->showWindow();
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("window.present"));
}

TEST_F(KestrinoAppTest, ReopenBeforeTheWindowExistsDoesNothing) {
    auto controller = std::make_shared<KestrinoApp>(fakes.platform);
    controller->activate();
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(KestrinoAppTest, ProgressChangesReachTheBarAsTheyAreReported) {
    auto controller = launch();
    auto& webView = *fakes.toolkit.webView;
    auto& bar = *fakes.toolkit.progress;
    fakes.mainQueue.runUntilIdle();
    // The launch leaves its clean-up waiting, so the queue is not empty here. The count is kept as
    // a baseline instead of expecting zero.
    const auto laterLaunchWork = fakes.mainQueue.pendingCount();

    webView.reportProgress(0.3);
    // Exact comparison of doubles works because the value is passed through untouched; scaling or
    // rounding on the way would fail this.
    EXPECT_EQ(bar.currentValue, 0.3);
    EXPECT_FALSE(bar.hidden);
    // Reported on the main thread: nothing is queued for later.
    EXPECT_EQ(fakes.mainQueue.pendingCount(), laterLaunchWork);

    webView.reportProgress(1.0);
    EXPECT_EQ(bar.currentValue, 1.0);
    EXPECT_TRUE(bar.hidden);

    // A new load shows the bar again as soon as its progress drops below 1.0.
    webView.reportProgress(0.1);
    EXPECT_FALSE(bar.hidden);
    EXPECT_EQ(bar.currentValue, 0.1);
}

TEST_F(KestrinoAppTest, ProgressChangesDoNothingOnceTheControllerIsGone) {
    auto controller = launch();
    // These copies keep the fakes alive whatever the controller releases, so the test can still
    // report progress and look at the bar.
    auto webView = fakes.toolkit.webView;
    auto bar = fakes.toolkit.progress;
    controller.reset();
    // The launch may already have read the progress, so what counts is that the number does not
    // grow. That is stricter than an unchanged bar: a late callback must not even query the view.
    const int readsBefore = webView->progressReads;

    webView->reportProgress(0.5);
    fakes.mainQueue.runUntilIdle();

    EXPECT_EQ(bar->currentValue, 0.0);
    EXPECT_EQ(webView->progressReads, readsBefore);
    // The connection ended with the controller.
    EXPECT_EQ(webView->liveConnections(), 0u);
}

TEST_F(KestrinoAppTest, ReconnectButtonAsksThePageThenReloadsOrLoadsTheWorkspace) {
    auto controller = launch();
    auto& webView = *fakes.toolkit.webView;
    auto& failure = *fakes.toolkit.failureView;
    // With this answer the controller goes straight on. Each press below needs its own, because
    // every press asks the page again.
    const platform::ScriptResult nothingUnsaved{true, "", false};

    webView.currentURL = NavigationPolicy::workspace() + "?room=1";
    // The launch hides the failure view, so it is shown by hand to make the later hiding visible.
    failure.hidden = false;
    fakes.journal.clear();
    failure.pressButton();
    // Nothing changes until the page has answered.
    EXPECT_FALSE(failure.hidden);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("webView.evaluateJavaScript"));
    webView.answerScript(nothingUnsaved);
    EXPECT_TRUE(failure.hidden);
    // The order is part of the check: the failure view goes first, then the reload starts.
    EXPECT_THAT(fakes.journal.take(), ElementsAre("failureView.setHidden true", "webView.reload"));

    for (const auto& shown :
         {std::optional<std::string>(), std::optional<std::string>("about:blank")}) {
        // With no address, or a blank page, a reload would bring back nothing useful, so the
        // workspace is requested afresh. The page is still asked first.
        webView.currentURL = shown;
        failure.hidden = false;
        failure.pressButton();
        webView.answerScript(nothingUnsaved);
        EXPECT_TRUE(failure.hidden);
        EXPECT_THAT(fakes.journal.take(),
                    ElementsAre("webView.evaluateJavaScript", "failureView.setHidden true",
                                "webView.loadRequest " + NavigationPolicy::workspace()));
        // The retry is a full request of its own and must carry the same time limit as the first
        // load.
        EXPECT_EQ(webView.loads.back().timeoutInterval, std::chrono::seconds(60));
    }
}

TEST(KestrinoMainTest, OwnsTheControllerForTheWholeRunAndReturnsZero) {
    FakePlatform fakes;
    bool delegateAliveDuringRun = false;
    // Stands in for the event loop: whatever is checked in here happens while main() is still
    // inside run().
    fakes.application.onRun = [&] {
        // The application refers to its delegate weakly, so main() must hold the strong reference
        // for as long as run() lasts. Otherwise lock() gives null here and nothing starts. The
        // local reference ends with this call, which lets the expiry check below succeed.
        auto delegate = fakes.application.delegate.lock();
        delegateAliveDuringRun = delegate != nullptr;
        if (delegate) {
            delegate->startup();
        }
    };

    EXPECT_EQ(KestrinoMain::main(fakes.platform), 0);

    EXPECT_TRUE(delegateAliveDuringRun);
    // Released once the event loop has returned.
    EXPECT_TRUE(fakes.application.delegate.expired());
    // The delegate has to be in place before the loop runs, since the loop is what calls startup()
    // on it.
    EXPECT_EQ(fakes.journal.entries().front(), "application.setDelegate");
    EXPECT_EQ(fakes.journal.entries().at(1), "application.run");
}

}  // namespace
}  // namespace kestrino
