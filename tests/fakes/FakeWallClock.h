#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/ManualMainQueue.h"
#include "platform/WallClock.h"

namespace kestrino::testing {

// Wall-clock time that moves with the manual main queue's virtual clock; `offline` adds time
// that passes while no process runs (between launches).
class FakeWallClock final : public platform::WallClock {
public:
    explicit FakeWallClock(const ManualMainQueue& queue) : queue_(queue) {}
    std::chrono::system_clock::time_point now() const override {
        return start + offline + queue_.now();
    }
    std::chrono::system_clock::time_point start{std::chrono::seconds(1'700'000'000)};
    std::chrono::milliseconds offline{0};

private:
    const ManualMainQueue& queue_;
};

}  // namespace kestrino::testing
