#include "navigation/AuthenticationFlow.h"

#include "support/RandomUUID.h"

namespace kestrino {

AuthenticationFlow::Attempt AuthenticationFlow::begin(const std::function<void()>& cancelPrevious) {
    Attempt attempt(randomUUIDString());
    // Current before the old session is cancelled, so a report the old session makes while it is
    // being cancelled already finds its attempt stale.
    current_ = attempt;
    cancelPrevious();
    return attempt;
}

bool AuthenticationFlow::finish(const Attempt& attempt) {
    if (current_ && *current_ == attempt) {
        current_.reset();
        return true;
    }
    return false;
}

void AuthenticationFlow::cancel(const std::function<void()>& cancelSession) {
    current_.reset();
    cancelSession();
}

}  // namespace kestrino
