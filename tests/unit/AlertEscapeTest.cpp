// Escape on every alert and question the application shows: the GTK layer's mapping of the
// alert's buttons to the dialog's close response must land on the safe choice, and that answer
// must do the safe thing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/AlertResponses.h"
#include "fakes/FakeDownload.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "page/MediaPermissions.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::pageHoldsUnsavedWork;

// The cases run one after another on a single launched application, and completions leave their
// answers in these fields for the checks to read.
class AlertEscapeTest : public testing::LaunchedController {
public:
    // What the question's completion reported, where it reports to the test.
    std::optional<bool> answer;
    // A count rather than a flag, so that an alert whose completion runs twice fails as well.
    int alertsEnded = 0;
    std::shared_ptr<testing::FakeDownload> download;

    void startDownload() {
        // The fake writes to the same journal as the other fakes, and the fixture keeps hold of it
        // because a case later reports a failure on this very download.
        download = std::make_shared<testing::FakeDownload>(fakes.journal, "download");
        controller->downloadStarted(webView(), download);
    }

    void authenticationThatCannotStart() {
        // Must be set before the click, which is what starts the session. The address carries a
        // provider, the workspace as return address, the s256 method and a challenge, so that it
        // counts as an authorization and gets as far as the failing start.
        fakes.authenticationSessions.sessionsStart = false;
        testing::pageNavigatesOnClick(
            *controller, webView(),
            "https://" + std::string(build::authorizationHost) +
                "/auth/v1/authorize?provider=google&redirect_to=" + NavigationPolicy::workspace() +
                "&code_challenge_method=s256&code_challenge=abc");
    }
};

TEST_F(AlertEscapeTest, EscapeGivesTheSafeChoiceOnEveryAlertAndQuestion) {
    using Self = AlertEscapeTest;
    // One row of the table: how to bring the alert up, where it must appear, which button Escape
    // must stand for and what must have happened afterwards.
    struct Case {
        const char* name;
        std::function<void(Self&)> show;
        bool modal;  // over the application rather than attached to the main window
        std::string safeButton;
        // Checks what Escape's answer did; the journal holds what followed the answer.
        std::function<void(Self&, const std::vector<std::string>& after)> check;
    };
    // For questions where staying put is the whole effect: any call written to the journal after
    // the answer fails the case.
    const auto nothingFollows = [](Self&, const std::vector<std::string>& after) {
        EXPECT_THAT(after, IsEmpty());
    };
    // Comparing with an optional false also fails when the completion never ran, since answer is
    // then empty.
    const auto answeredFalse = [](Self& t, const std::vector<std::string>&) {
        EXPECT_EQ(t.answer, std::optional<bool>(false));
    };
    // These actions first ask the page by script whether it holds unsaved work, and the question
    // appears once that script is answered. The start function is captured by value because the
    // returned function outlives this call.
    const auto leaveQuestion = [](std::function<void(Self&)> start) {
        return [start](Self& t) {
            start(t);
            t.webView().answerScript(pageHoldsUnsavedWork);
        };
    };
    // Here the engine itself asks, so no script has to be answered first, and the choice goes back
    // through the completion.
    const auto engineQuestion = [](platform::PageLeaving leaving) {
        return [leaving](Self& t) {
            t.controller->scriptBeforeUnloadConfirm(
                t.webView(), leaving,
                platform::CompletionHandler<bool>([&t](bool leave) { t.answer = leave; }));
        };
    };
    const std::vector<Case> cases = {
        {"page alert",
         [](Self& t) {
             t.controller->scriptAlert(t.webView(), "保存しました",
                                       platform::CompletionHandler<>([&t] { ++t.alertsEnded; }));
         },
         false, "OK",
         [](Self& t, const std::vector<std::string>&) { EXPECT_EQ(t.alertsEnded, 1); }},
        {"page confirmation",
         [](Self& t) {
             t.controller->scriptConfirm(
                 t.webView(), "削除しますか？",
                 platform::CompletionHandler<bool>([&t](bool confirmed) { t.answer = confirmed; }));
         },
         false, "キャンセル", answeredFalse},
        {"close with unsaved work",
         leaveQuestion([](Self& t) { EXPECT_FALSE(t.controller->closeRequested(t.window())); }),
         false, "編集に戻る", nothingFollows},
        {"quit with unsaved work", leaveQuestion([](Self& t) { t.controller->quitRequested(); }),
         false, "編集に戻る",
         [](Self&, const std::vector<std::string>& after) {
             // Unlike closing or reloading, a quit request waits for a reply, so staying means an
             // explicit false.
             EXPECT_THAT(after, ElementsAre("application.replyToQuitRequest false"));
         }},
        {"reload with unsaved work", leaveQuestion([](Self& t) { t.controller->reload(); }), false,
         "編集に戻る", nothingFollows},
        {"page's own navigation", engineQuestion(platform::PageLeaving::navigation), false,
         "編集に戻る", answeredFalse},
        {"engine's reload", engineQuestion(platform::PageLeaving::reload), false, "編集に戻る",
         answeredFalse},
        {"quit while saving a download",
         [](Self& t) {
             t.startDownload();
             t.controller->quitRequested();
         },
         true, "保存を続ける",
         [](Self&, const std::vector<std::string>& after) {
             // The download goes on and the page is never asked.
             EXPECT_THAT(after, ElementsAre("application.replyToQuitRequest false"));
         }},
        {"download that could not be saved",
         [](Self& t) {
             t.startDownload();
             t.controller->downloadFailed(
                 *t.download, platform::NavigationError{platform::NavigationFailure::failed});
         },
         false, "OK", nothingFollows},
        {"authentication that could not start", [](Self& t) { t.authenticationThatCannotStart(); },
         false, "OK", nothingFollows},
        {"camera and microphone for a call",
         [](Self& t) {
             t.controller->decideMediaAccess(
                 t.webView(), platform::MediaRequest{true, true, false, NavigationPolicy::origin()},
                 platform::CompletionHandler<bool>([&t](bool allowed) { t.answer = allowed; }));
         },
         false, "許可しない",
         [](Self& t, const std::vector<std::string>&) {
             EXPECT_EQ(t.answer, std::optional<bool>(false));
             // Escape does more than refuse the one request: the refusal is also stored in the
             // settings.
             EXPECT_EQ(t.fakes.settings.string(MediaPermissions::settingsGroup(), "camera"),
                       "deny");
         }},
    };

    for (const auto& testCase : cases) {
        // All cases share the assertions below, so a failure needs the name of its case.
        SCOPED_TRACE(testCase.name);
        // Without the reset, a false left by an earlier case would satisfy answeredFalse even if
        // this completion never ran.
        answer.reset();
        testCase.show(*this);
        // Counting in the expected place also catches an alert shown in the wrong one. The
        // assertion is fatal because the next statement takes an element from the list.
        ASSERT_EQ(
            testCase.modal ? fakes.application.modalCompletions.size() : window().dialogs.size(),
            1u);
        // Taken by value, since answering the alert below removes the dialog from the window's
        // list.
        const platform::Alert alert =
            testCase.modal ? fakes.application.modalAlerts.back() : window().dialogs[0].alert;

        const desktop::AlertResponses responses = desktop::alertResponses(alert);
        // closeResponse is an index into labels, so its range is checked before it is used.
        ASSERT_LT(responses.closeResponse, responses.labels.size());
        EXPECT_EQ(responses.labels[responses.closeResponse], testCase.safeButton);

        // Drops what showing the alert wrote, so that the check sees only the effects of the
        // answer.
        fakes.journal.clear();
        // Turns the dialog's response back into the application's answer, so both directions of
        // the mapping are tested: first the button Escape stands for, then what choosing it does.
        const platform::AlertAnswer escape = desktop::alertAnswer(responses.closeResponse);
        if (testCase.modal) {
            fakes.application.answerModal(escape);
        } else {
            window().answerAlert(escape);
        }
        // Work that the answer put on the main queue has to run before the journal is read.
        fakes.mainQueue.runUntilIdle();
        testCase.check(*this, fakes.journal.take());
        // Nothing is left waiting for the next case, and no late timeout acts on this one.
        fakes.mainQueue.advance(std::chrono::seconds(5));
        // An entry here would come from a timer that fired within the five seconds after the case
        // was already answered.
        EXPECT_THAT(fakes.journal.take(), IsEmpty());
        EXPECT_THAT(window().dialogs, IsEmpty());
    }
}

}  // namespace
}  // namespace kestrino
