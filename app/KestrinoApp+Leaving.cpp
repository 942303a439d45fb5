// The question before the window closes, the application quits or the page reloads, while the
// page may hold unsaved work; and the quit guard for running downloads.
#include <utility>

#include "app/KestrinoApp.h"
#include "page/LeaveProbe.h"

namespace kestrino {

platform::TerminateReply KestrinoApp::quitRequested() {
    if (!downloads.empty()) {
        std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
        auto& application = platform_.application;
        // Answered before the page is asked; the quit waits for it.
        platform_.application.showModalAlert(
            platform::Alert{"保存中のファイルがあります",
                            "保存を中止してKestrinoを終了しますか？",
                            {"保存を続ける", "中止して終了"}},
            [weakSelf, &application](platform::AlertAnswer response) {
                auto self = weakSelf.lock();
                if (response != platform::AlertAnswer::secondButton || !self) {
                    application.replyToQuitRequest(!self &&
                                                   response == platform::AlertAnswer::secondButton);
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
    confirmLeaving("終了", [&application](bool leave) { application.replyToQuitRequest(leave); });
    return platform::TerminateReply::later;
}

void KestrinoApp::continueQuitAfterDownloads() {
    auto& application = platform_.application;
    if (!applicationIsReady) {
        application.replyToQuitRequest(true);
        return;
    }
    confirmLeaving("終了", [&application](bool leave) { application.replyToQuitRequest(leave); });
}

bool KestrinoApp::closeRequested(platform::Window& closing) {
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
    return false;
}

void KestrinoApp::confirmLeaving(const std::string& action,
                                 std::function<void(bool leave)> completion) {
    if (!window || !webView || window->hasAttachedSheet()) {
        completion(false);
        return;
    }
    // The page's answer and the timeout race for the one decision; the first one wins.
    auto answered = std::make_shared<bool>(false);
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(completion));
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    auto decide = [weakSelf, answered, shared, action](bool blocked) {
        if (*answered) {
            return;
        }
        *answered = true;
        auto self = weakSelf.lock();
        if (!blocked || !self) {
            (*shared)(true);
            return;
        }
        self->decideLeaving(action, *shared);
    };

    webView->evaluateJavaScript(std::string(LeaveProbe::script),
                                [decide](const platform::ScriptResult& result) {
                                    decide(LeaveProbe::pageHoldsUnsavedWork(result));
                                });
    platform_.mainQueue.postAfter(LeaveProbe::timeout, [decide] { decide(true); });
}

void KestrinoApp::decideLeaving(const std::string& action,
                                const std::function<void(bool)>& completion) {
    window->present();
    platform_.application.bringToFront();
    window->showAlert(
        platform::Alert{
            "まだ保存が完了していません",
            "今の変更が失われる可能性があります。保存を待つか、内容を確認してから続けてください。",
            {"編集に戻る", "このまま" + action}},
        [weakSelf = weak_from_this(), completion](platform::AlertAnswer response) {
            const bool leave = response == platform::AlertAnswer::secondButton;
            if (auto self = weakSelf.lock(); self && leave) {
                self->noteLeavingConfirmed();
            }
            completion(leave);
        });
}

void KestrinoApp::noteLeavingConfirmed() {
    leavingJustConfirmed = true;
    const unsigned confirmation = ++leavingConfirmations;
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    platform_.mainQueue.postAfter(LeaveProbe::confirmationLifetime, [weakSelf, confirmation] {
        auto self = weakSelf.lock();
        if (self && self->leavingConfirmations == confirmation) {
            self->leavingJustConfirmed = false;
        }
    });
}

void KestrinoApp::runBeforeUnloadConfirmPanel(platform::WebView&, platform::PageLeaving leaving,
                                              platform::CompletionHandler<bool> completion) {
    if (std::exchange(leavingJustConfirmed, false)) {
        completion(true);
        return;
    }
    // Unsaved work is kept unless the user says otherwise.
    if (!window || window->hasAttachedSheet()) {
        completion(false);
        return;
    }
    auto shared = std::make_shared<platform::CompletionHandler<bool>>(std::move(completion));
    decideLeaving(leaving == platform::PageLeaving::reload ? "再読み込み" : "移動",
                  [shared](bool leave) { (*shared)(leave); });
}

}  // namespace kestrino
