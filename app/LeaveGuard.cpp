/*
 * Decides whether a quit, a window close or a page change may go ahead, asking the user when
 * something could be lost. Quit and close requests are refused or deferred at first, and the real
 * answer arrives later through a callback. Both pass through confirmLeaving, which asks the page
 * first, while the engine's own question goes straight to the user. The two routes share one flag,
 * so a confirmation just given on one can answer the question that follows on the other.
 */
#include "app/LeaveGuard.h"

#include <utility>

#include "app/AppTexts.h"
#include "page/LeaveProbe.h"

namespace kestrino {

LeaveGuard::LeaveGuard(platform::Application& application, platform::MainQueue& mainQueue,
                       Hooks hooks)
    : application_(application), mainQueue_(mainQueue), hooks_(std::move(hooks)) {}

platform::QuitReply LeaveGuard::quitRequested() {
    if (hooks_.downloadsRunning()) {
        std::weak_ptr<LeaveGuard> weakSelf = weak_from_this();
        // The application is captured apart from the guard, so the quit request still gets its
        // reply when the guard is gone by then.
        auto& app = application_;
        // Answered before the page is asked; the quit waits for it.
        application_.showModalAlert(
            platform::Alert{AppTexts::downloadsRunning,
                            AppTexts::downloadsRunningQuestion,
                            {AppTexts::keepSaving, AppTexts::stopAndQuit}},
            [weakSelf, &app](platform::AlertAnswer response) {
                auto self = weakSelf.lock();
                if (response != platform::AlertAnswer::secondButton || !self) {
                    // True only for the second button with the guard gone, as no page check can
                    // follow; the first button gives false either way.
                    app.replyToQuitRequest(!self &&
                                           response == platform::AlertAnswer::secondButton);
                    return;
                }
                self->continueQuitAfterDownloads();
            });
        return platform::QuitReply::later;
    }
    if (!hooks_.applicationIsReady()) {
        return platform::QuitReply::now;
    }
    auto& app = application_;
    confirmLeaving(AppTexts::leaveByQuitting,
                   [&app](bool leave) { app.replyToQuitRequest(leave); });
    return platform::QuitReply::later;
}

// Readiness is checked afresh, since the alert may have stood open for some time. The downloads
// are not asked about again.
void LeaveGuard::continueQuitAfterDownloads() {
    auto& app = application_;
    if (!hooks_.applicationIsReady()) {
        app.replyToQuitRequest(true);
        return;
    }
    confirmLeaving(AppTexts::leaveByQuitting,
                   [&app](bool leave) { app.replyToQuitRequest(leave); });
}

bool LeaveGuard::closeRequested(platform::Window& closing) {
    const auto window = hooks_.window();
    if (!window || &closing != window.get()) {
        return true;
    }
    std::weak_ptr<platform::Window> weakWindow = window;
    confirmLeaving(AppTexts::leaveByClosing, [weakWindow](bool leave) {
        if (!leave) {
            return;
        }
        if (auto closingWindow = weakWindow.lock()) {
            closingWindow->close();
        }
    });
    return false;
}

// The completion may run before this returns: with no window or view, or with a dialog already
// attached, it gets false at once.
void LeaveGuard::confirmLeaving(const std::string& action,
                                std::function<void(bool leave)> completion) {
    const auto window = hooks_.window();
    const auto webView = hooks_.webView();
    if (!window || !webView || window->hasAttachedDialog()) {
        completion(false);
        return;
    }
    // The page's answer and the timeout race for the one decision; the first one wins.
    auto answered = std::make_shared<bool>(false);
    // Both callbacks below hold copies of decide, so the flag and the completion sit behind shared
    // pointers; a flag copied by value would let each answer once.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(completion));
    std::weak_ptr<LeaveGuard> weakSelf = weak_from_this();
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
    // Silence counts as unsaved work: a page that doesn't answer in time leads to the question,
    // not to a silent exit.
    mainQueue_.postAfter(LeaveProbe::timeout, [decide] { decide(true); });
}

void LeaveGuard::decideLeaving(const std::string& action,
                               const std::function<void(bool)>& completion) {
    const auto window = hooks_.window();
    window->present();
    window->showAlert(platform::Alert{AppTexts::unsavedWork,
                                      AppTexts::unsavedWorkAdvice,
                                      {AppTexts::backToEditing, AppTexts::leaveAnyway(action)}},
                      [weakSelf = weak_from_this(), completion](platform::AlertAnswer response) {
                          const bool leave = response == platform::AlertAnswer::secondButton;
                          // The flag is set before the completion runs, because the completion may
                          // start the very leaving that makes the engine ask.
                          if (auto self = weakSelf.lock(); self && leave) {
                              self->noteLeavingConfirmed();
                          }
                          completion(leave);
                      });
}

void LeaveGuard::noteLeavingConfirmed() {
    leavingJustConfirmed = true;
    // The number ties each timer to its own confirmation. If confirmation 2 comes before the timer
    // of 1 fires, that timer sees 2, not 1, and leaves the flag for the later timer to clear.
    const unsigned confirmation = ++leavingConfirmations;
    std::weak_ptr<LeaveGuard> weakSelf = weak_from_this();
    mainQueue_.postAfter(LeaveProbe::confirmationLifetime, [weakSelf, confirmation] {
        auto self = weakSelf.lock();
        if (self && self->leavingConfirmations == confirmation) {
            self->leavingJustConfirmed = false;
        }
    });
}

void LeaveGuard::confirmPageLeaving(platform::PageLeaving leaving,
                                    platform::CompletionHandler<bool> completion) {
    // Reading the flag also clears it, so one confirmation answers at most one engine question.
    if (std::exchange(leavingJustConfirmed, false)) {
        completion(true);
        return;
    }
    // Unsaved work is kept unless the user says otherwise.
    const auto window = hooks_.window();
    if (!window || window->hasAttachedDialog()) {
        completion(false);
        return;
    }
    // std::function needs a copyable callable, so the lambda holds the handler through a shared
    // pointer.
    auto shared = std::make_shared<platform::CompletionHandler<bool>>(std::move(completion));
    decideLeaving(leaving == platform::PageLeaving::reload ? AppTexts::leaveByReloading
                                                           : AppTexts::leaveByNavigating,
                  [shared](bool leave) { (*shared)(leave); });
}

}  // namespace kestrino
