#pragma once

#include <chrono>
#include <functional>

namespace kestrino::platform {

// The main thread's queue. All controller state lives on the main thread; work that arrives
// elsewhere, and work that must not run inside the callback that caused it, goes through here.
class MainQueue {
public:
    using Task = std::function<void()>;

    virtual ~MainQueue() = default;

    // Runs the task on the main thread after the current callback has returned.
    virtual void post(Task task) = 0;
    // Runs the task on the main thread once the delay has passed. Never cancelled.
    virtual void postAfter(std::chrono::milliseconds delay, Task task) = 0;
    // The clock the delays are measured on, which no change of the time of day moves.
    virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
};

}  // namespace kestrino::platform
