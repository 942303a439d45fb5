#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "navigation/AuthenticationFlow.h"
#include "platform/Alert.h"
#include "platform/AuthenticationSession.h"

namespace kestrino {

// Authentication in the user's own browser, handed back to the workspace page: one session at a
// time, the newest attempt the only one acted on. Lives on the main thread; the session's end
// holds it weakly.
class Authentication final : public std::enable_shared_from_this<Authentication> {
public:
    // What authentication asks of its owner.
    struct Hooks {
        // Loads an address of the workspace in the web view, if there is one.
        std::function<void(const std::string& url)> load;
        std::function<void()> presentWindow;
        // An alert with no choice on the main window.
        std::function<void(const platform::Alert& alert)> alert;
    };

    Authentication(platform::AuthenticationSessions& sessions, Hooks hooks);
    Authentication(const Authentication&) = delete;
    Authentication& operator=(const Authentication&) = delete;

    // Starts a session for an authorization address, ending the one before; nothing for another.
    void begin(const std::string& url);
    // Ends the running session, if any; its end is ignored whenever it arrives.
    void cancel();
    // Ends the running session and shows the login page as denied; nothing when none runs.
    void cancelAndRestoreLogin();

private:
    void sessionCompleted(const AuthenticationFlow::Attempt& attempt,
                          const std::optional<std::string>& callbackURL);
    void restoreLogin();
    void endSession();

    platform::AuthenticationSessions& sessions_;
    Hooks hooks_;
    std::unique_ptr<platform::AuthenticationSession> session;
    AuthenticationFlow flow;
};

}  // namespace kestrino
