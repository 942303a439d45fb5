#pragma once

#include <cstdint>
#include <optional>

namespace kestrino::platform {

// What the application's launcher icon shows beside it: a count (unread items) and a progress
// bar, each hidden when absent.
struct LauncherEntryState {
    std::optional<std::int64_t> count;
    std::optional<double> progress;  // 0.0 to 1.0

    bool operator==(const LauncherEntryState&) const = default;
};

// The desktop's launcher entry of the application (its dock or task manager icon).
class LauncherEntry {
public:
    virtual ~LauncherEntry() = default;
    virtual void update(const LauncherEntryState& state) = 0;
};

}  // namespace kestrino::platform
