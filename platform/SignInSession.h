#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrino::platform {

// A sign-in that runs in the user's own browser and comes back on the callback scheme.
class SignInSession {
public:
    virtual ~SignInSession() = default;
    // Opens the sign-in; false when it could not begin.
    virtual bool start() = 0;
    // Ends the session; its completion does not run afterwards.
    virtual void cancel() = 0;
};

class SignInSessions {
public:
    // Runs at most once per session, with the callback address or none, on any thread.
    using Completion = std::function<void(std::optional<std::string> callbackURL)>;

    virtual ~SignInSessions() = default;
    virtual std::unique_ptr<SignInSession> makeSession(const std::string& url,
                                                       const std::string& callbackScheme,
                                                       Completion completion) = 0;
};

}  // namespace kestrino::platform
