#pragma once

#include <optional>

namespace kestrino {

// The answer to the page's leave question, which may come while the engine's handler for the
// question still runs or after it returned. WebKitGTK 2.50 frees the question's dialog once more
// after a handler that closed it: an early answer is only set, and the handler's return value
// carries it; a late one is set and closes the dialog the engine waits on.
class BeforeUnloadAnswer {
public:
    enum class Apply {
        keep,         // early: the handler sets it when it returns
        setAndClose,  // late: set it and close the dialog now
        ignore,       // the question was answered already
    };

    // The user's answer (true: leave).
    Apply answer(bool leave) {
        if (answered_) {
            return Apply::ignore;
        }
        answered_ = true;
        leave_ = leave;
        return handlerReturned_ ? Apply::setAndClose : Apply::keep;
    }

    // The handler returns: the early answer to set, or none, and the dialog is kept open for a
    // later one.
    std::optional<bool> handlerReturns() {
        handlerReturned_ = true;
        return answered_ ? std::optional<bool>(leave_) : std::nullopt;
    }

    // Staying is the answer when none comes (the question dropped unanswered).
    static constexpr bool unanswered = false;

private:
    bool handlerReturned_ = false;
    bool answered_ = false;
    bool leave_ = false;
};

}  // namespace kestrino
