// The question before the window closes, the application quits or the page reloads, while the
// page may hold unsaved work; and the quit guard for running downloads.
#include <chrono>

#include "app/KestrinoApp.h"

namespace kestrino {

namespace {

// The event must be cancelable: otherwise preventDefault() has no effect and defaultPrevented
// stays false. dispatchEvent runs the listeners synchronously, so the flag is final when it is
// read.
constexpr std::string_view probeScript =
    "(() => { const event = new Event('beforeunload', {cancelable:true}); "
    "window.dispatchEvent(event); return event.defaultPrevented; })()";
constexpr auto probeTimeout = std::chrono::seconds(3);

}  // namespace

// Running downloads are asked about first, the page second. Once this returns later, each path has
// to end in replyToApplicationShouldTerminate, a refusal included, because the quit stays pending
// until then.
platform::TerminateReply KestrinoApp::applicationShouldTerminate() {
    if (!downloads.empty()) {
        // Held weakly, so an open alert does not keep the controller alive.
        std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
        auto& application = platform_.application;
        // Answered before the page is asked; the quit waits for it.
        platform_.application.runModalAlert(
            platform::Alert{"保存中のファイルがあります",
                            "保存を中止してKestrinoを終了しますか？",
                            {"保存を続ける", "中止して終了"}},
            [weakSelf, &application](int response) {
                auto self = weakSelf.lock();
                // With the controller gone there is no page left to ask, so the second button
                // alone decides: it quits, any other response keeps running.
                if (response != platform::Alert::secondButton || !self) {
                    application.replyToApplicationShouldTerminate(
                        !self && response == platform::Alert::secondButton);
                    return;
                }
                self->continueQuitAfterDownloads();
            });
        return platform::TerminateReply::later;
    }
    if (!applicationIsReady) {
        return platform::TerminateReply::now;
    }
    auto& application = platform_.application;
    confirmLeaving("終了", [&application](bool leave) {
        application.replyToApplicationShouldTerminate(leave);
    });
    return platform::TerminateReply::later;
}

// The quit request was already answered with later, so the case that returns now in
// applicationShouldTerminate has to be sent as a reply of true here.
void KestrinoApp::continueQuitAfterDownloads() {
    auto& application = platform_.application;
    if (!applicationIsReady) {
        application.replyToApplicationShouldTerminate(true);
        return;
    }
    confirmLeaving("終了", [&application](bool leave) {
        application.replyToApplicationShouldTerminate(leave);
    });
}

bool KestrinoApp::windowShouldClose(platform::Window& closing) {
    // Only the main window is guarded; any other closes without a question.
    if (!window || &closing != window.get()) {
        return true;
    }
    std::weak_ptr<platform::Window> weakWindow = window;
    confirmLeaving("閉じる", [weakWindow](bool leave) {
        if (!leave) {
            return;
        }
        if (auto closingWindow = weakWindow.lock()) {
            closingWindow->close();
        }
    });
    // Refuses this close request because the answer comes later; the callback closes the window
    // itself if the user leaves.
    return false;
}

void KestrinoApp::confirmLeaving(const std::string& action,
                                 std::function<void(bool leave)> completion) {
    // With nothing to ask, or a sheet already open, the answer is to stay, given before this call
    // returns.
    if (!window || !webView || window->hasAttachedSheet()) {
        completion(false);
        return;
    }
    // The page's answer and the timeout race for the one decision; the first one wins.
    auto answered = std::make_shared<bool>(false);
    // decide is copied into both callbacks, so the copies share one completion and one answered
    // flag. If the page answers false after one second, completion(true) runs, and the timer at
    // three seconds finds the flag set and does nothing.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(completion));
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    auto decide = [weakSelf, answered, shared, action](bool blocked) {
        if (*answered) {
            return;
        }
        *answered = true;
        auto self = weakSelf.lock();
        // A vanished controller cannot show the sheet, so leaving is then allowed even when the
        // page objected.
        if (!blocked || !self) {
            (*shared)(true);
            return;
        }
        self->decideLeaving(blocked, action, *shared);
    };

    webView->evaluateJavaScript(std::string(probeScript),
                                [decide](const platform::ScriptResult& result) {
                                    // An error counts as unsaved work; any answer but a
                                    // boolean does not.
                                    decide(!result.succeeded || result.boolean.value_or(false));
                                });
    // Silence counts as unsaved work: a hung page leads to the question instead of blocking the
    // quit or close forever.
    platform_.mainQueue.postAfter(
        std::chrono::duration_cast<std::chrono::milliseconds>(probeTimeout),
        [decide] { decide(true); });
}

void KestrinoApp::decideLeaving(bool, const std::string& action,
                                const std::function<void(bool)>& completion) {
    window->makeKeyAndOrderFront();
    platform_.application.activateIgnoringOtherApps(true);
    // The sheet's callback keeps its own copy of the completion, since the reference may be gone
    // by the time the user answers.
    window->beginSheet(
        platform::Alert{
            "まだ保存が完了していません",
            "今の変更が失われる可能性があります。保存を待つか、内容を確認してから続けてください。",
            {"編集に戻る", "このまま" + action}},
        [completion](int response) { completion(response == platform::Alert::secondButton); });
}

}  // namespace kestrino
