#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

#include "platform/MainQueue.h"

namespace kestrino::testing {

// The main queue on a virtual clock: nothing runs until the test says so.
class ManualMainQueue final : public platform::MainQueue {
public:
    void post(Task task) override { postAfter(std::chrono::milliseconds(0), std::move(task)); }
    void postAfter(std::chrono::milliseconds delay, Task task) override {
        tasks_.emplace(std::pair(now_ + delay, sequence_++), std::move(task));
    }

    // Runs every task that is due now, including those that due tasks post.
    void runUntilIdle() { advance(std::chrono::milliseconds(0)); }
    // Moves the clock forward, running each task at its time, in order.
    void advance(std::chrono::milliseconds by) {
        const auto until = now_ + by;
        while (!tasks_.empty() && tasks_.begin()->first.first <= until) {
            const auto first = tasks_.begin();
            now_ = first->first.first;
            Task task = std::move(first->second);
            tasks_.erase(first);
            task();
        }
        now_ = until;
    }
    std::size_t pendingCount() const { return tasks_.size(); }
    std::chrono::milliseconds now() const { return now_; }
    std::chrono::steady_clock::time_point monotonicNow() const override {
        return std::chrono::steady_clock::time_point(now_);
    }

private:
    std::chrono::milliseconds now_{0};
    std::uint64_t sequence_ = 0;
    std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, Task> tasks_;
};

}  // namespace kestrino::testing
