// The unsaved-work question before close, quit and reload, and the quit guard for downloads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/LeaveGuard.h"
#include "fakes/FakeDownload.h"
#include "navigation/NavigationPolicy.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::pageHasNothingUnsaved;
using testing::pageHoldsUnsavedWork;
using Reply = platform::QuitReply;

// The exact script the guard runs in the page: it fires a beforeunload event and yields true when
// a listener cancelled it or set a non-empty returnValue. The third initEvent argument makes the
// event cancelable; with false there, preventDefault would leave defaultPrevented false. The first
// test compares the whole text, so a change to the guard's script has to be made here too.
const std::string probe =
    "(() => { const event = document.createEvent('BeforeUnloadEvent'); "
    "event.initEvent('beforeunload', false, true); window.dispatchEvent(event); "
    "return event.defaultPrevented || (typeof event.returnValue === 'string' && "
    "event.returnValue !== ''); })()";
// The journal entry for the question: the call's name, then the alert's heading. Body and buttons
// are not in the entry, so tests read them from the window's dialogs.
const std::string question = "window.showAlert まだ保存が完了していません";

class LeaveGuardTest : public testing::LaunchedController {
protected:
    void startDownload() {
        download = std::make_shared<testing::FakeDownload>(fakes.journal, "download");
        controller->downloadStarted(webView(), download);
    }
    // Empty until startDownload runs. It is kept so that a test can hand the same download to the
    // controller again, as the save dialog test does.
    std::shared_ptr<testing::FakeDownload> download;
};

TEST_F(LeaveGuardTest, PageWithoutUnsavedWorkLetsEachActionGoAheadAtOnce) {
    // False keeps the window open while the page's answer is pending; the close comes later as a
    // window.close entry, once answerScript has delivered that answer.
    EXPECT_FALSE(controller->closeRequested(window()));
    ASSERT_EQ(webView().scripts.size(), 1u);
    EXPECT_EQ(webView().scripts[0].script, probe);
    webView().answerScript(pageHasNothingUnsaved);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("webView.evaluateJavaScript", "window.close"));

    EXPECT_EQ(controller->quitRequested(), Reply::later);
    webView().answerScript(pageHasNothingUnsaved);
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("webView.evaluateJavaScript", "application.replyToQuitRequest true"));

    // The timeout that follows a decided request changes nothing.
    fakes.mainQueue.advance(std::chrono::seconds(5));
    // Five seconds is past the three-second limit on the page's answer, so a timer still in force
    // after the decision would have added a question here.
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(LeaveGuardTest, UnsavedWorkAsksAndTheUserDecides) {
    struct Case {
        const char* name;
        std::function<void(LeaveGuardTest&)> start;
        std::string secondButton;
        // What the journal must hold, in order, after the second button. A reload hides the
        // failure view and then loads the workspace address afresh.
        std::vector<std::string> onLeave;
    };
    const std::vector<Case> cases = {
        {"close",
         [](auto& t) { EXPECT_FALSE(t.controller->closeRequested(t.window())); },
         "このまま閉じる",
         {"window.close"}},
        {"quit",
         [](auto& t) { EXPECT_EQ(t.controller->quitRequested(), Reply::later); },
         "このまま終了",
         {"application.replyToQuitRequest true"}},
        {"reload",
         [](auto& t) { t.controller->reload(); },
         "このまま再読み込み",
         {"failureView.setHidden true", "webView.loadRequest " + NavigationPolicy::workspace()}},
    };
    // Three actions with two answers each make six rounds on one controller, so a round also shows
    // that the one before left no question attached, which would refuse the next request.
    for (const auto& testCase : cases) {
        for (const auto answer :
             {platform::AlertAnswer::firstButton, platform::AlertAnswer::secondButton}) {
            fakes.journal.clear();
            testCase.start(*this);
            webView().answerScript(pageHoldsUnsavedWork);
            EXPECT_THAT(fakes.journal.take(),
                        ElementsAre("webView.evaluateJavaScript", "window.present", question))
                << testCase.name;
            // The reference points into the window's list of open dialogs, and answering takes the
            // dialog off that list, so the checks on alert have to come before answerAlert.
            const auto& alert = window().dialogs.back().alert;
            EXPECT_EQ(alert.body,
                      "今の変更が失われる可能性があります。保存を待つか、内容を確認してから続けてく"
                      "ださい。");
            EXPECT_THAT(alert.buttons, ElementsAre("編集に戻る", testCase.secondButton));

            window().answerAlert(answer);
            if (answer == platform::AlertAnswer::secondButton) {
                EXPECT_EQ(fakes.journal.take(), testCase.onLeave) << testCase.name;
            } else if (std::string(testCase.name) == "quit") {
                // Staying still needs a reply here, because quitRequested returned later and the
                // quit is waiting; a close or reload that is given up needs no further call.
                EXPECT_THAT(fakes.journal.take(),
                            ElementsAre("application.replyToQuitRequest false"));
            } else {
                EXPECT_THAT(fakes.journal.take(), IsEmpty()) << testCase.name;
            }
        }
    }
}

TEST_F(LeaveGuardTest, EnginesOwnQuestionAsksUnlessTheUserHasJustChosenToLeave) {
    std::vector<bool> answers;
    // Plays the engine putting its own question and appends the verdict, true for leaving.
    // Collecting into a vector exposes a missing or repeated answer as well as a wrong one.
    auto askEngine = [&](platform::PageLeaving leaving) {
        controller->scriptBeforeUnloadConfirm(
            webView(), leaving,
            platform::CompletionHandler<bool>([&](bool leave) { answers.push_back(leave); }));
    };

    // The page leaves by itself (its own navigation, the engine's reload): the user is asked,
    // and staying is the first button.
    for (const auto& [leaving, word] :
         {std::pair{platform::PageLeaving::navigation, "このまま移動"},
          std::pair{platform::PageLeaving::reload, "このまま再読み込み"}}) {
        for (const auto answer :
             {platform::AlertAnswer::firstButton, platform::AlertAnswer::secondButton}) {
            fakes.journal.clear();
            answers.clear();
            askEngine(leaving);
            // There is no webView.evaluateJavaScript entry: the engine is already asking, so the
            // page is not probed first.
            EXPECT_THAT(fakes.journal.take(), ElementsAre("window.present", question));
            EXPECT_THAT(window().dialogs.back().alert.buttons, ElementsAre("編集に戻る", word));
            window().answerAlert(answer);
            EXPECT_THAT(answers, ElementsAre(answer == platform::AlertAnswer::secondButton));
            // A "leave" answered here does not answer a later question of the engine.
            fakes.mainQueue.advance(std::chrono::seconds(5));
        }
    }

    // Right after the user chose to reload, the engine's question that follows is answered for
    // them, once; later ones ask again.
    fakes.journal.clear();
    answers.clear();
    controller->reload();
    webView().answerScript(pageHoldsUnsavedWork);
    // This button starts the load and also leaves a pass for the engine's next question. The first
    // askEngine uses it up and gets true with no dialog; the second finds none and opens a dialog,
    // whose first button adds false.
    window().answerAlert(platform::AlertAnswer::secondButton);
    fakes.journal.clear();
    askEngine(platform::PageLeaving::reload);
    EXPECT_THAT(answers, ElementsAre(true));
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
    askEngine(platform::PageLeaving::reload);
    EXPECT_EQ(window().dialogs.size(), 1u);
    window().answerAlert(platform::AlertAnswer::firstButton);
    EXPECT_THAT(answers, ElementsAre(true, false));

    // The user's choice stands only for a moment.
    controller->reload();
    webView().answerScript(pageHoldsUnsavedWork);
    window().answerAlert(platform::AlertAnswer::secondButton);
    // Four seconds outlast the pass, which has not been used this time, so the engine's question
    // opens a dialog instead of being answered true.
    fakes.mainQueue.advance(std::chrono::seconds(4));
    fakes.journal.clear();
    askEngine(platform::PageLeaving::navigation);
    EXPECT_EQ(window().dialogs.size(), 1u);

    // While another dialog is shown, the page stays.
    answers.clear();
    askEngine(platform::PageLeaving::navigation);
    EXPECT_THAT(answers, ElementsAre(false));
}

TEST_F(LeaveGuardTest, ScriptErrorsCountAsUnsavedWorkAndOtherValuesDoNot) {
    struct Case {
        platform::ScriptResult result;
        bool asks;
    };
    // Each row gives success, error text and the boolean the script returned, if there was one. A
    // successful run asks just for an explicit true; success without a boolean lets the reload go
    // ahead.
    const std::vector<Case> cases = {
        {{false, "the listener threw", std::nullopt}, true},
        {{true, "", std::nullopt}, false},  // a number, text, null or undefined
        {{true, "", false}, false},
        {{true, "", true}, true},
    };
    for (const auto& testCase : cases) {
        fakes.journal.clear();
        controller->reload();
        webView().answerScript(testCase.result);
        const auto entries = fakes.journal.take();
        EXPECT_EQ(std::find(entries.begin(), entries.end(), question) != entries.end(),
                  testCase.asks)
            << testCase.result.errorMessage;
        if (testCase.asks) {
            // Clears the question before the next row; left attached, it would make the next
            // reload be refused without the page being asked.
            window().answerAlert(platform::AlertAnswer::firstButton);
        }
    }
}

TEST_F(LeaveGuardTest, PageThatDoesNotAnswerIsAskedAboutAfterThreeSeconds) {
    controller->reload();
    // Stopping one millisecond short and then landing on the limit pins the wait: no dialog at
    // 2999 ms, one at 3000 ms.
    fakes.mainQueue.advance(std::chrono::milliseconds(2999));
    EXPECT_THAT(window().dialogs, IsEmpty());
    fakes.mainQueue.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(window().dialogs.size(), 1u);

    // The page's late answer changes nothing.
    fakes.journal.clear();
    // In time, this answer would have let the reload go ahead. The timeout has already settled the
    // check, so no load starts and the question stays for the user.
    webView().answerScript(pageHasNothingUnsaved);
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
    EXPECT_EQ(window().dialogs.size(), 1u);
}

TEST_F(LeaveGuardTest, AttachedDialogRefusesEveryRequestAtOnce) {
    controller->scriptAlert(webView(), "hello", platform::CompletionHandler<>([] {}));
    fakes.journal.clear();

    // The refusal comes before the page is probed, hence the empty journal. False means the close
    // is dropped here, while in the first test the same value means it is deferred.
    EXPECT_FALSE(controller->closeRequested(window()));
    controller->reload();
    EXPECT_THAT(fakes.journal.take(), IsEmpty());

    // Even a refused quit returns later; its false reply is in the journal without the test
    // advancing the queue.
    EXPECT_EQ(controller->quitRequested(), Reply::later);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("application.replyToQuitRequest false"));
}

TEST_F(LeaveGuardTest, OtherWindowsCloseWithoutAQuestion) {
    testing::FakeWindow other(fakes.journal, platform::WindowSpec{});
    EXPECT_TRUE(controller->closeRequested(other));
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(LeaveGuardTest, QuitBeforeTheWindowExistsGoesAheadWithoutAsking) {
    testing::FakePlatform fresh;
    // The fixture's controller is already launched, so this one is built without calling startup.
    // With no page to ask, the reply is now and no replyToQuitRequest follows.
    auto early = std::make_shared<KestrinoApp>(fresh.platform);
    EXPECT_EQ(early->quitRequested(), Reply::now);
    EXPECT_THAT(fresh.journal.entries(), IsEmpty());
}

TEST_F(LeaveGuardTest, RunningDownloadsAreAskedAboutFirstAndModally) {
    startDownload();
    fakes.journal.clear();

    // Keep saving: the quit is cancelled and the page is not asked.
    EXPECT_EQ(controller->quitRequested(), Reply::later);
    ASSERT_EQ(fakes.application.modalAlerts.size(), 1u);
    const auto& alert = fakes.application.modalAlerts[0];
    EXPECT_EQ(alert.heading, "保存中のファイルがあります");
    EXPECT_EQ(alert.body, "保存を中止してKestrinoを終了しますか？");
    EXPECT_THAT(alert.buttons, ElementsAre("保存を続ける", "中止して終了"));
    fakes.application.answerModal(platform::AlertAnswer::firstButton);
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("application.showModalAlert 保存中のファイルがあります",
                            "application.replyToQuitRequest false"));

    // Stop and quit: then the page is asked; only leaving ends in termination.
    EXPECT_EQ(controller->quitRequested(), Reply::later);
    fakes.application.answerModal(platform::AlertAnswer::secondButton);
    webView().answerScript(pageHasNothingUnsaved);
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("application.showModalAlert 保存中のファイルがあります",
                            "webView.evaluateJavaScript", "application.replyToQuitRequest true"));
}

TEST_F(LeaveGuardTest, OpenSaveDialogRefusesTheQuitAfterTheDownloadsQuestion) {
    startDownload();
    controller->decideDestination(
        *download, "f.csv",
        platform::CompletionHandler<std::optional<std::filesystem::path>>([](auto) {}));
    fakes.journal.clear();

    EXPECT_EQ(controller->quitRequested(), Reply::later);
    // Agreeing to stop the download moves on to the window, where the open save dialog turns the
    // quit down. The page is not probed between the question and the reply.
    fakes.application.answerModal(platform::AlertAnswer::secondButton);
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("application.showModalAlert 保存中のファイルがあります",
                            "application.replyToQuitRequest false"));
}

TEST_F(LeaveGuardTest, QuitWhileTheCloseQuestionIsShownIsRefusedAndTheQuestionStays) {
    EXPECT_FALSE(controller->closeRequested(window()));
    webView().answerScript(pageHoldsUnsavedWork);
    fakes.journal.clear();

    EXPECT_EQ(controller->quitRequested(), Reply::later);
    EXPECT_THAT(fakes.journal.take(), ElementsAre("application.replyToQuitRequest false"));
    // Still one dialog: the refused quit neither replaced the close question nor added its own.
    EXPECT_EQ(window().dialogs.size(), 1u);
}

TEST_F(LeaveGuardTest, ClosedWindowComesBackInFrontWithTheQuitQuestion) {
    // The page outlives its closed window and can still be probed, so unsaved work is found and
    // the window is presented again to carry the question.
    window().close();
    fakes.journal.clear();
    EXPECT_EQ(controller->quitRequested(), Reply::later);
    webView().answerScript(pageHoldsUnsavedWork);
    EXPECT_TRUE(window().visible);
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("webView.evaluateJavaScript", "window.present", question));
}

TEST_F(LeaveGuardTest, DecisionAfterTheControllerIsGoneLetsTheActionGoAhead) {
    // The probe stays unanswered so that the decision arrives after the reset. With no controller
    // left to show a question, even unsaved work ends in a true reply, which the deferred quit is
    // waiting for.
    controller->quitRequested();
    controller.reset();
    fakes.journal.clear();
    webView().answerScript(pageHoldsUnsavedWork);
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("application.replyToQuitRequest true"));
}

// The part alone: a downloads question answered after the guard is gone still answers the quit,
// with the user's choice.
TEST(LeaveGuardPartTest, DownloadsQuestionAnsweredAfterTheGuardIsGoneStillAnswersTheQuit) {
    for (const auto& [answer, reply] :
         {std::pair{platform::AlertAnswer::firstButton, "application.replyToQuitRequest false"},
          std::pair{platform::AlertAnswer::secondButton, "application.replyToQuitRequest true"}}) {
        testing::FakePlatform fakes;
        // The hooks offer no window or web view, but downloadsRunning is true, so quitRequested
        // stops at the modal question and returns later.
        auto guard = std::make_shared<LeaveGuard>(
            fakes.application, fakes.mainQueue,
            LeaveGuard::Hooks{.window = [] { return std::shared_ptr<platform::Window>(); },
                              .webView = [] { return std::shared_ptr<platform::WebView>(); },
                              .downloadsRunning = [] { return true; },
                              .applicationIsReady = [] { return true; }});
        EXPECT_EQ(guard->quitRequested(), Reply::later);
        // The question is still open when the test lets go of the guard, so the answer has to
        // reach the application without it: the first button gives false, the second true.
        guard.reset();
        fakes.journal.clear();

        fakes.application.answerModal(answer);
        EXPECT_THAT(fakes.journal.entries(), ElementsAre(reply));
    }
}

}  // namespace
}  // namespace kestrino
