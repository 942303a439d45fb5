#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrino {

// Gives every authentication attempt an identity and remembers the current one, so that exactly one
// party acts on the end of an attempt and every stale report is ignored.
class AuthenticationFlow {
public:
    class Attempt {
    public:
        friend bool operator==(const Attempt&, const Attempt&) = default;

    private:
        friend class AuthenticationFlow;
        explicit Attempt(std::string id) : id_(std::move(id)) {}
        std::string id_;
    };

    // Makes a new attempt current, then cancels the previous session.
    Attempt begin(const std::function<void()>& cancelPrevious);
    // True when this call ended the current attempt.
    bool finish(const Attempt& attempt);
    // Forgets the current attempt, whatever it was, then cancels the session.
    void cancel(const std::function<void()>& cancelSession);

private:
    std::optional<Attempt> current_;
};

}  // namespace kestrino
