#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrino::platform {

// An authentication that runs in the user's own browser and comes back on the callback scheme.
class AuthenticationSession {
public:
    virtual ~AuthenticationSession() = default;
    // Opens the authentication; false when it could not begin.
    virtual bool start() = 0;
    // Ends the session; its completion does not run afterwards.
    virtual void cancel() = 0;
};

class AuthenticationSessions {
public:
    // Runs at most once per session, with the callback address or none, on the main thread.
    using Completion = std::function<void(std::optional<std::string> callbackURL)>;

    virtual ~AuthenticationSessions() = default;
    virtual std::unique_ptr<AuthenticationSession> makeSession(const std::string& url,
                                                               const std::string& callbackScheme,
                                                               Completion completion) = 0;
};

}  // namespace kestrino::platform
