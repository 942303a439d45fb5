#pragma once

namespace kestrino::platform {

// A sign-in that runs in the user's own browser and comes back on the callback scheme.
class SignInSession {
  public:
    virtual ~SignInSession() = default;
    // Ends the session; its completion does not run afterwards.
    virtual void cancel() = 0;
};

}  // namespace kestrino::platform
