#pragma once

#include <chrono>

namespace kestrino::platform {

// The time of day, for what must be remembered across launches (the main queue's delays only
// measure time while the process runs).
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

}  // namespace kestrino::platform
