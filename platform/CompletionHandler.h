#pragma once

#include <functional>
#include <utility>

namespace kestrino::platform {

// A completion that the platform hands to the controller and that must run exactly once.
// Calls after the first are ignored; a handler dropped without being called runs its fallback,
// so the engine never waits forever for an answer that the controller forgot to give.
template <typename... Args>
class CompletionHandler {
public:
    using Function = std::function<void(Args...)>;
    using Fallback = std::function<void()>;

    CompletionHandler() = default;
    explicit CompletionHandler(Function function, Fallback fallback = {})
        : function_(std::move(function)), fallback_(std::move(fallback)) {}

    CompletionHandler(CompletionHandler&& other) noexcept
        : function_(std::exchange(other.function_, nullptr)),
          fallback_(std::exchange(other.fallback_, nullptr)) {}
    CompletionHandler& operator=(CompletionHandler&& other) noexcept {
        if (this != &other) {
            dropUncalled();
            function_ = std::exchange(other.function_, nullptr);
            fallback_ = std::exchange(other.fallback_, nullptr);
        }
        return *this;
    }
    CompletionHandler(const CompletionHandler&) = delete;
    CompletionHandler& operator=(const CompletionHandler&) = delete;
    ~CompletionHandler() { dropUncalled(); }

    void operator()(Args... args) {
        fallback_ = nullptr;
        if (auto function = std::exchange(function_, nullptr)) {
            function(std::forward<Args>(args)...);
        }
    }

    // True until the handler has been called or moved from.

private:
    void dropUncalled() {
        function_ = nullptr;
        if (auto fallback = std::exchange(fallback_, nullptr)) {
            fallback();
        }
    }

    Function function_;
    Fallback fallback_;
};

}  // namespace kestrino::platform
