#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/CompletionHandler.h"
#include "platform/MainQueue.h"
#include "platform/NavigationDelegate.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace kestrino {

// The question before the window closes, the application quits or the page reloads, while the
// page may hold unsaved work; and the quit guard for running downloads. Lives on the main thread;
// its asynchronous work holds it weakly, and a question whose guard is gone lets the action go
// ahead.
class LeaveGuard final : public std::enable_shared_from_this<LeaveGuard> {
public:
    // What the guard asks of its owner.
    struct Hooks {
        // The main window and its web view, none before they are made.
        std::function<std::shared_ptr<platform::Window>()> window;
        std::function<std::shared_ptr<platform::WebView>()> webView;
        // A download is waiting for its place or transferring.
        std::function<bool()> downloadsRunning;
        // The launch has made the window and the page.
        std::function<bool()> applicationIsReady;
    };

    LeaveGuard(platform::Application& application, platform::MainQueue& mainQueue, Hooks hooks);
    LeaveGuard(const LeaveGuard&) = delete;
    LeaveGuard& operator=(const LeaveGuard&) = delete;

    // The desktop's quit request: running downloads are asked about first, then the page.
    platform::QuitReply quitRequested();
    // The main window asks to close: false while the page is asked; it closes once leaving is
    // confirmed. Other windows close at once.
    bool closeRequested(platform::Window& closing);
    // Asks the page, and the user when the page holds unsaved work, whether to leave; `action`
    // names the leaving on the question's button.
    void confirmLeaving(const std::string& action, std::function<void(bool leave)> completion);
    // The engine's own question, from the page's before-unload handler.
    void confirmPageLeaving(platform::PageLeaving leaving,
                            platform::CompletionHandler<bool> completion);

private:
    void continueQuitAfterDownloads();
    // Asks the user whether to leave a page that holds unsaved work.
    void decideLeaving(const std::string& action, const std::function<void(bool)>& completion);
    void noteLeavingConfirmed();

    platform::Application& application_;
    platform::MainQueue& mainQueue_;
    Hooks hooks_;
    // The user has just chosen to leave the page: the engine's own question that follows (the
    // page's before-unload handler asking once more) is answered for them.
    bool leavingJustConfirmed = false;
    unsigned leavingConfirmations = 0;
};

}  // namespace kestrino
