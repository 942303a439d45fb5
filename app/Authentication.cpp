/*
 * Runs one browser login at a time and brings its result back to the workspace page. An accepted
 * address becomes a session tied to an attempt, and the session's end counts only while the flow
 * still recognises that attempt. A usable callback is loaded and the window presented; a missing
 * or unusable one reloads the workspace with an access_denied error. Replacing and cancelling both
 * go through the flow, which is handed endSession() to stop the session held.
 */
#include "app/Authentication.h"

#include "app/AppTexts.h"
#include "navigation/AuthenticationAddresses.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

Authentication::Authentication(platform::AuthenticationSessions& sessions, Hooks hooks)
    : sessions_(sessions), hooks_(std::move(hooks)) {}

void Authentication::begin(const std::string& url) {
    const auto bridge = NavigationPolicy::authBridge(url);
    if (!bridge) {
        return;
    }
    // The new attempt is current before the old session is cancelled, so the old session's end
    // is ignored whenever it arrives.
    const auto attempt = flow.begin([this] { endSession(); });

    std::weak_ptr<Authentication> weakSelf = weak_from_this();
    session = sessions_.makeSession(*bridge, std::string(NavigationPolicy::callbackScheme),
                                    [weakSelf, attempt](std::optional<std::string> callbackURL) {
                                        // The session may outlive this object, so its end does
                                        // nothing once the owner is gone.
                                        if (auto self = weakSelf.lock()) {
                                            self->sessionCompleted(attempt, callbackURL);
                                        }
                                    });

    if (session->start()) {
        return;
    }
    // The attempt may already have ended during start(); then neither the login page nor the alert
    // is due from here.
    if (!flow.finish(attempt)) {
        return;
    }
    session.reset();
    restoreLogin();
    hooks_.alert(
        platform::Alert{AppTexts::authenticationFailed, AppTexts::authenticationFailedAdvice, {}});
}

void Authentication::sessionCompleted(const AuthenticationFlow::Attempt& attempt,
                                      const std::optional<std::string>& callbackURL) {
    // A replaced, cancelled or already ended attempt touches nothing, not even the session held,
    // which may be a newer one.
    if (!flow.finish(attempt)) {
        return;
    }
    session.reset();
    if (!callbackURL) {
        restoreLogin();
        return;
    }
    const auto workspaceAddress = NavigationPolicy::authReturn(*callbackURL);
    if (!workspaceAddress) {
        restoreLogin();
        return;
    }
    hooks_.load(*workspaceAddress);
    hooks_.presentWindow();
}

void Authentication::cancel() {
    flow.cancel([this] { endSession(); });
}

void Authentication::cancelAndRestoreLogin() {
    // Read before cancel(), because endSession() empties session and the answer would be lost.
    const bool wasRunning = static_cast<bool>(session);
    cancel();
    if (wasRunning) {
        restoreLogin();
    }
}

void Authentication::restoreLogin() {
    hooks_.load(NavigationPolicy::workspace() + "?error=access_denied");
}

void Authentication::endSession() {
    if (session) {
        session->cancel();
        session.reset();
    }
}

}  // namespace kestrino
