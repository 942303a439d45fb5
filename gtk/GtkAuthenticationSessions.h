#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/AuthenticationSession.h"

namespace kestrino::gtk {

// An authentication in the user's default browser. The service's last redirect goes to the callback
// scheme, whose handler is this application's desktop file: the desktop launches the application
// with the address, the single instance forwards it here, and deliver() completes the session.
// Any local program can send such an address; only one that arrives while a session runs is
// passed on, and the address itself is judged by the address policy.
// The browser does not tell when the user closes the authentication tab: such a session simply
// stays until a callback arrives, the page cancels it, a newer authentication replaces it or the
// window closes.
class GtkAuthenticationSessions final : public platform::AuthenticationSessions {
public:
    std::unique_ptr<platform::AuthenticationSession> makeSession(const std::string& url,
                                                                 const std::string& callbackScheme,
                                                                 Completion completion) override;

    // An address handed to the application; dropped unless a session runs and it has that
    // session's callback scheme.
    void deliver(const std::string& address);

private:
    class Session;
    struct Running {
        std::uint64_t id = 0;
        std::string callbackScheme;
        Completion completion;
    };
    void end(std::uint64_t id);

    std::optional<Running> running_;
    std::uint64_t nextID_ = 1;
};

}  // namespace kestrino::gtk
