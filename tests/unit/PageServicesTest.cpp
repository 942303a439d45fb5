// The page's notifications on the desktop, and its requests to capture camera, microphone and
// screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "navigation/NavigationPolicy.h"
#include "page/ClipboardReading.h"
#include "page/MediaPermissions.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PageNotificationsTest : public testing::LaunchedController {};

TEST_F(PageNotificationsTest, OnlyTheWorkspaceOriginMayNotifyAndClicksComeToTheController) {
    EXPECT_THAT(webView().configuration.notificationOrigins,
                ElementsAre(NavigationPolicy::origin()));
    // The delegate is held weakly, so being registered for clicks does not keep the controller
    // alive.
    EXPECT_EQ(fakes.notifications.delegate.lock(), controller);
}

TEST_F(PageNotificationsTest, EachPageNotificationIsOneDesktopNotificationReplacedAndWithdrawn) {
    // The window is closed: what the page says still reaches the desktop.
    window().close();
    // Drops whatever closing the window wrote, since the list below has to match entry for entry.
    fakes.journal.clear();
    controller->showNotification(webView(), {7, "田中さん", "資料を共有しました"});
    controller->showNotification(webView(), {8, "会議", ""});
    // Id 7 a second time gives the same desktop id, page-7, which is what makes the desktop
    // replace the first notification instead of adding another.
    controller->showNotification(webView(), {7, "田中さん", "資料を更新しました"});
    controller->notificationClosed(webView(), 8);
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("notifications.send page-7 田中さん / 資料を共有しました",
                            "notifications.send page-8 会議 / ",
                            "notifications.send page-7 田中さん / 資料を更新しました",
                            "notifications.withdraw page-8"));
    // Three sends under two ids, less the withdrawn page-8, leave page-7 alone, with the text of
    // its second send.
    ASSERT_EQ(fakes.notifications.shown.size(), 1u);
    EXPECT_EQ(fakes.notifications.shown.at("page-7").body, "資料を更新しました");
}

TEST_F(PageNotificationsTest, ClickBringsTheWindowForwardAndReachesThePageOnceItReadsItselfShown) {
    window().close();
    fakes.journal.clear();
    // The number after "page-" is the page's own id: page-42 comes back to the page as 42. The
    // click is not passed on at once; the controller first presents the window and asks the web
    // view to say when the page is shown, with 1500 ms as the limit.
    controller->desktopNotificationActivated("page-42");
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("window.present", "webView.whenPageShown 1500 ms"));
    EXPECT_TRUE(window().visible);
    fakes.journal.clear();
    // Runs the waits the web view holds, as if the page had now read itself as shown.
    webView().reportPageShown();
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("webView.notificationClicked 42"));

    // Two clicks in a row reach the page in their order, each once.
    controller->desktopNotificationActivated("page-7");
    controller->desktopNotificationActivated("page-8");
    fakes.journal.clear();
    webView().reportPageShown();
    // A second report must find nothing left to deliver; a wait that stayed registered would click
    // 7 and 8 again.
    webView().reportPageShown();
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("webView.notificationClicked 7", "webView.notificationClicked 8"));
}

TEST_F(PageNotificationsTest, AClickWhoseWaitEndsAfterTheControllerIsGoneDoesNothing) {
    controller->desktopNotificationActivated("page-42");
    // Taken out of the web view before the controller goes, so that the test can run the wait by
    // hand afterwards.
    auto shown = std::move(webView().shownWaits.at(0));
    controller.reset();
    fakes.journal.clear();
    // The callback has to find out that its controller is gone before it uses it. The click is
    // dropped, unlike a permission answer, which must still reach the engine.
    shown();
    EXPECT_THAT(fakes.journal.entries(), IsEmpty());
}

TEST_F(PageNotificationsTest, ActivationOfAnIdThatIsNoPageNotificationDoesNothing) {
    // Only the exact lower-case prefix followed by plain digits counts. No digits, a sign,
    // trailing letters, another prefix and a number too large for a 64-bit integer are all turned
    // away before the window is touched.
    for (const char* id : {"", "page-", "page-4x", "page--1", "Page-4", "other-4", "page-+4",
                           "page-99999999999999999999999"}) {
        controller->desktopNotificationActivated(id);
        EXPECT_THAT(fakes.journal.entries(), IsEmpty()) << id;
    }
}

class MediaAccessTest : public testing::LaunchedController {
public:
    // Carries the workspace's own origin, so that only the three kinds decide the outcome.
    platform::MediaRequest request(bool camera, bool microphone, bool screen) {
        return platform::MediaRequest{camera, microphone, screen, NavigationPolicy::origin()};
    }
    // The answer given to the engine, once it has been given.
    std::shared_ptr<std::optional<bool>> ask(const platform::MediaRequest& asked) {
        // Shared with the completion, because the answer may come long after this method has
        // returned. An empty optional means still waiting, which a bare bool could not tell from a
        // refusal.
        auto answer = std::make_shared<std::optional<bool>>();
        controller->decideMediaAccess(webView(), asked,
                                      platform::CompletionHandler<bool>([answer](bool allowed) {
                                          EXPECT_FALSE(answer->has_value()) << "answered twice";
                                          *answer = allowed;
                                      }));
        return answer;
    }
    // Gives nullopt for a kind that has no kept answer, as opposed to "allow" or "deny".
    std::optional<std::string> kept(const std::string& kind) {
        return fakes.settings.string(MediaPermissions::settingsGroup(), kind);
    }
};

TEST_F(MediaAccessTest, OtherOriginsAndEmptyRequestsAreRefusedWithoutAQuestion) {
    for (const std::optional<std::string>& origin :
         {std::optional<std::string>("https://auth.kestrino.test"),
          std::optional<std::string>(NavigationPolicy::origin() + ":443"),
          std::optional<std::string>("http://" + NavigationPolicy::origin().substr(8)),
          std::optional<std::string>()}) {
        // Camera and microphone would be worth a question from the workspace, so a refusal here
        // can come only from the origin.
        auto answer = ask(platform::MediaRequest{true, true, false, origin});
        EXPECT_EQ(*answer, std::optional<bool>(false)) << origin.value_or("(none)");
    }
    EXPECT_EQ(*ask(request(false, false, false)), std::optional<bool>(false));
    EXPECT_THAT(window().dialogs, IsEmpty());
    // These refusals are not the user's, so they must not be kept: a stored "deny" would also
    // refuse the workspace's later requests.
    EXPECT_THAT(fakes.settings.values, IsEmpty());
}

TEST_F(MediaAccessTest, TheQuestionNamesWhatIsAskedAndItsAnswerIsKeptPerKind) {
    struct Case {
        bool camera, microphone, screen;
        platform::AlertAnswer response;
        std::string message;
        bool allowed;
    };
    // One question covers all kinds of a request, and its answer is stored for each of them: the
    // first case writes "allow" for camera and for microphone. The second case uses another kind,
    // since a repeated one would be decided by the kept answer without a dialog.
    const std::vector<Case> cases = {
        {true, true, false, platform::AlertAnswer::secondButton,
         "ワークスペースにカメラとマイクの使用を許可しますか？", true},
        {false, false, true, platform::AlertAnswer::firstButton,
         "ワークスペースに画面共有の使用を許可しますか？", false},
    };
    for (const auto& testCase : cases) {
        auto answer = ask(request(testCase.camera, testCase.microphone, testCase.screen));
        EXPECT_FALSE(answer->has_value()) << "answered before the user did";
        ASSERT_EQ(window().dialogs.size(), 1u);
        // Refers into the window's list of dialogs, from which answering removes the entry, so it
        // must be read before answerAlert.
        const auto& alert = window().dialogs[0].alert;
        EXPECT_EQ(alert.heading, testCase.message);
        // The first button, which Escape also gives, refuses.
        EXPECT_THAT(alert.buttons, ElementsAre("許可しない", "許可"));
        window().answerAlert(testCase.response);
        EXPECT_EQ(*answer, std::optional<bool>(testCase.allowed));
    }
    EXPECT_EQ(kept("camera"), "allow");
    EXPECT_EQ(kept("microphone"), "allow");
    EXPECT_EQ(kept("screen"), "deny");

    // Kept answers decide later requests without asking again.
    EXPECT_EQ(*ask(request(true, false, false)), std::optional<bool>(true));
    // The refusal kept from the second case answers at once.
    EXPECT_EQ(*ask(request(false, false, true)), std::optional<bool>(false));
    EXPECT_THAT(window().dialogs, IsEmpty());
}

TEST_F(MediaAccessTest, OnlyKindsNotYetAnsweredAreAskedAndOneRefusalRefusesTheRequest) {
    // With the camera already allowed, the question may name only the microphone.
    fakes.settings.setString(MediaPermissions::settingsGroup(), "camera", "allow");
    auto answer = ask(request(true, true, false));
    ASSERT_EQ(window().dialogs.size(), 1u);
    EXPECT_EQ(window().dialogs[0].alert.heading, "ワークスペースにマイクの使用を許可しますか？");
    window().answerAlert(platform::AlertAnswer::firstButton);
    // The camera's "allow" does not carry the request: every kind asked for must be allowed, and
    // the microphone was just refused.
    EXPECT_EQ(*answer, std::optional<bool>(false));
    EXPECT_EQ(kept("camera"), "allow");
    EXPECT_EQ(kept("microphone"), "deny");

    // A request with a refused kind is refused at once, whatever else it asks for.
    EXPECT_EQ(*ask(request(true, true, true)), std::optional<bool>(false));
    EXPECT_THAT(window().dialogs, IsEmpty());
    // The microphone's kept refusal settles the request before the screen is asked about, so
    // nothing may be stored for the screen.
    EXPECT_EQ(kept("screen"), std::nullopt);
}

// The engine counts a display request as one for video too.
TEST(MediaRequestTest, AScreenCaptureAsksForTheScreenAndNoCamera) {
    using Kind = MediaPermissions::Kind;
    struct Case {
        MediaPermissions::EngineRequest engine;
        std::vector<Kind> kinds;
    };
    // The engine's flags stand in the order video, audio, display. With display set, video no
    // longer means the camera: {true, true, true} becomes microphone and screen, while {true,
    // true, false} becomes camera and microphone. Without this a screen share would ask for the
    // camera as well.
    const Case cases[] = {
        {{true, false, false}, {Kind::camera}},
        {{true, true, false}, {Kind::camera, Kind::microphone}},
        {{false, true, false}, {Kind::microphone}},
        {{true, false, true}, {Kind::screen}},
        {{true, true, true}, {Kind::microphone, Kind::screen}},
        {{false, false, true}, {Kind::screen}},
        {{false, false, false}, {}},
    };
    for (const auto& c : cases) {
        const auto asked = MediaPermissions::request(c.engine, NavigationPolicy::origin());
        EXPECT_EQ(MediaPermissions::kinds(asked), c.kinds)
            << c.engine.videoDevice << c.engine.audioDevice << c.engine.displayDevice;
        EXPECT_EQ(asked.documentOrigin, NavigationPolicy::origin());
    }
}

TEST_F(MediaAccessTest, AnAnswerAfterTheControllerIsGoneStillReachesTheEngineOnce) {
    auto answer = ask(request(false, true, false));
    // Takes the dialog out of the window, so that its completion can still be called once the
    // controller is gone.
    auto dialog = window().takeDialog();
    controller.reset();
    // The completion must carry the engine's answer without the controller's help. The user
    // allowed the microphone, so the engine hears true, exactly once.
    dialog.alertCompletion(platform::AlertAnswer::secondButton);
    EXPECT_EQ(*answer, std::optional<bool>(true));
}

// Tests a decision that rests on who was pressed last and how long ago. The helpers move the fake
// main queue's clock forward before they act, so each delay counts from the step before.
class ClipboardReadTest : public testing::LaunchedController {
public:
    // Starts with the window on a workspace page, without which every read is refused.
    void SetUp() override {
        testing::LaunchedController::SetUp();
        webView().currentURL = NavigationPolicy::origin() + "/app/kestrino/t/42";
    }
    // Reports a press in the top document, with the address the window shows, or in an embedded
    // frame of another site. The empty fallback serves the case in which the window shows no
    // address.
    void press(bool top, std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
        fakes.mainQueue.advance(after);
        controller->navigationReported(
            webView(), platform::ActivationReport{top, top ? webView().currentURL.value_or("")
                                                           : "https://embed.example/widget"});
    }
    // The delay passes before the request, so press(true) followed by ask(40 ms) asks with a press
    // that is 40 ms old.
    std::shared_ptr<std::optional<bool>> ask(
        std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
        fakes.mainQueue.advance(after);
        auto answer = std::make_shared<std::optional<bool>>();
        controller->decideClipboardRead(webView(),
                                        platform::CompletionHandler<bool>([answer](bool allowed) {
                                            EXPECT_FALSE(answer->has_value()) << "answered twice";
                                            *answer = allowed;
                                        }));
        return answer;
    }
    std::optional<std::string> kept() {
        return fakes.settings.string(ClipboardReading::settingsGroup(),
                                     ClipboardReading::settingsKey);
    }
};

TEST_F(ClipboardReadTest, TheTopDocumentsPressAsksOnceAndTheAnswerIsKept) {
    for (const auto response :
         {platform::AlertAnswer::firstButton, platform::AlertAnswer::secondButton}) {
        // Forgets the answer of the round before, which would otherwise decide this one without a
        // question.
        fakes.settings.values.clear();
        press(true);
        auto answer = ask(std::chrono::milliseconds(40));
        EXPECT_FALSE(answer->has_value()) << "answered before the user did";
        ASSERT_EQ(window().dialogs.size(), 1u);
        const auto& alert = window().dialogs[0].alert;
        EXPECT_EQ(alert.heading, "ワークスペースにクリップボードの読み取りを許可しますか？");
        // The first button, which Escape also gives, refuses.
        EXPECT_THAT(alert.buttons, ElementsAre("許可しない", "許可"));
        // Button 0 is 許可しない, so leaving the dialog with Escape refuses.
        EXPECT_EQ(alert.escapeButton, 0u);
        window().answerAlert(response);
        const bool allowed = response == platform::AlertAnswer::secondButton;
        EXPECT_EQ(*answer, std::optional<bool>(allowed));
        EXPECT_EQ(kept(), allowed ? "allow" : "deny");

        // The kept answer decides the next press's request without a question.
        press(true, std::chrono::seconds(5));
        EXPECT_EQ(*ask(), std::optional<bool>(allowed));
        EXPECT_THAT(window().dialogs, IsEmpty());
    }
}

TEST_F(ClipboardReadTest, RequestsThatMayBeAFramesAreRefusedWithoutAQuestionWhateverWasKept) {
    using std::chrono::milliseconds;
    // The step in before sets the scene, and askAfter is the time between its end and the request.
    struct Row {
        const char* what;
        std::function<void()> before;
        milliseconds askAfter;
    };
    const std::string origin = NavigationPolicy::origin();
    // A read needs a recent press of the top document, with the workspace in the window and no
    // sign that a frame is behind it. A frame's press counts as such a sign before or after the
    // top's, and so does a message a frame received after the press. At 1001 ms the top's press is
    // too old, while 40 ms is accepted above.
    const std::vector<Row> rows = {
        {"no press at all", [] {}, milliseconds(0)},
        {"the newest press was a frame's",
         [&] {
             press(true);
             press(false, milliseconds(300));
         },
         milliseconds(10)},
        {"a frame's press a second before the top's",
         [&] {
             press(false);
             press(true, milliseconds(1000));
         },
         milliseconds(10)},
        {"the top's press is too old", [&] { press(true); }, milliseconds(1001)},
        {"the top's press handed to a frame in a message",
         [&] {
             press(true);
             fakes.mainQueue.advance(milliseconds(5));
             controller->frameReceivedMessage(webView());
         },
         milliseconds(5)},
        {"the window shows no workspace address",
         [&] {
             webView().currentURL = "about:blank";
             press(true);
         },
         milliseconds(10)},
        {"the window shows another site",
         [&] {
             webView().currentURL = "https://embed.example/widget";
             press(true);
         },
         milliseconds(10)},
        {"the window shows nothing",
         [&] {
             webView().currentURL.reset();
             press(true);
         },
         milliseconds(10)},
    };
    // Both kept answers are tried, since even a kept "allow" must not let these requests through,
    // and a refusal here must not overwrite what the user chose.
    for (const bool allowedBefore : {false, true}) {
        for (const auto& row : rows) {
            // Long after the row before: none of its presses counts.
            fakes.mainQueue.advance(std::chrono::seconds(10));
            // Some rows change or clear the address, so each one starts again from a workspace
            // page.
            webView().currentURL = origin + "/app/kestrino/t/42";
            ClipboardReading::remember(fakes.settings, allowedBefore);
            row.before();
            EXPECT_EQ(*ask(row.askAfter), std::optional<bool>(false)) << row.what;
            EXPECT_THAT(window().dialogs, IsEmpty()) << row.what;
            EXPECT_EQ(kept(), allowedBefore ? "allow" : "deny") << row.what;
        }
    }
    // A frame's press long enough before the top's does not count against it.
    webView().currentURL = origin + "/app/kestrino/t/42";
    fakes.mainQueue.advance(std::chrono::seconds(10));
    // The frame's press is 2500 ms older than the top's here and no longer matters; at 1000 ms, in
    // the rows above, it still did.
    press(false);
    press(true, std::chrono::milliseconds(2500));
    // Allowed without a question, because the last pass of the loop kept "allow".
    EXPECT_EQ(*ask(std::chrono::milliseconds(10)), std::optional<bool>(true));
}

TEST_F(ClipboardReadTest, AnAnswerAfterTheControllerIsGoneStillReachesTheEngineOnce) {
    press(true);
    auto answer = ask();
    // As with media access, the dialog outlives the controller in the test's hands, and its answer
    // must still reach the engine.
    auto dialog = window().takeDialog();
    controller.reset();
    dialog.alertCompletion(platform::AlertAnswer::secondButton);
    EXPECT_EQ(*answer, std::optional<bool>(true));
}

}  // namespace
}  // namespace kestrino
