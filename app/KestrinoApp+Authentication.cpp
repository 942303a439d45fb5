// Authentication in the user's own browser, handed back to the workspace page.
#include "app/KestrinoApp.h"
#include "navigation/AuthenticationAddresses.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

void KestrinoApp::beginAuthentication(const std::string& url) {
    const auto bridge = NavigationPolicy::authBridge(url);
    if (!bridge) {
        return;
    }
    // The new attempt is current before the old session is cancelled, so the old session's end
    // is ignored whenever it arrives.
    const auto attempt = authenticationFlow.begin([this] {
        if (authSession) {
            authSession->cancel();
            authSession.reset();
        }
    });

    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    auto& mainQueue = platform_.mainQueue;
    authSession = platform_.authenticationSessions.makeSession(
        *bridge, std::string(NavigationPolicy::callbackScheme),
        [weakSelf, attempt, &mainQueue](std::optional<std::string> callbackURL) {
            // May arrive on any thread: only queue the work.
            mainQueue.post([weakSelf, attempt, callbackURL = std::move(callbackURL)] {
                if (auto self = weakSelf.lock()) {
                    self->authenticationDidComplete(attempt, callbackURL);
                }
            });
        });

    if (authSession->start()) {
        return;
    }
    if (!authenticationFlow.finish(attempt)) {
        return;
    }
    authSession.reset();
    restoreLoginAfterCancellation();
    window->showAlert(
        platform::Alert{
            "認証画面を開けませんでした", "既定のブラウザを確認し、もう一度お試しください。", {}},
        [](platform::AlertAnswer) {});
}

void KestrinoApp::authenticationDidComplete(const AuthenticationFlow::Attempt& attempt,
                                            const std::optional<std::string>& callbackURL) {
    // A replaced, cancelled or already ended attempt touches nothing, not even authSession,
    // which may hold a newer session.
    if (!authenticationFlow.finish(attempt)) {
        return;
    }
    authSession.reset();
    if (!callbackURL) {
        restoreLoginAfterCancellation();
        return;
    }
    const auto workspaceAddress = NavigationPolicy::authReturn(*callbackURL);
    if (!workspaceAddress) {
        restoreLoginAfterCancellation();
        return;
    }
    loadWorkspaceAddress(*workspaceAddress);
    if (window) {
        window->present();
    }
    platform_.application.bringToFront();
}

void KestrinoApp::cancelAuthentication() {
    authenticationFlow.cancel([this] {
        if (authSession) {
            authSession->cancel();
            authSession.reset();
        }
    });
}

void KestrinoApp::restoreLoginAfterCancellation() {
    loadWorkspaceAddress(NavigationPolicy::workspace() + "?error=access_denied");
}

void KestrinoApp::loadWorkspaceAddress(const std::string& url) {
    if (!webView) {
        return;
    }
    webView->loadRequest(platform::URLRequest{url, std::chrono::seconds(60)});
}

}  // namespace kestrino
