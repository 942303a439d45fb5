#pragma once

#include <optional>

#include "platform/Updater.h"

namespace kestrino {

// Starts the updater once per process and, when the user allows automatic checks, asks for one
// quiet check at launch.
class StartupUpdateCheck {
public:
    // Success is nullopt; a failed start is never retried in the same process.
    std::optional<platform::UpdaterError> start(platform::Updater& updater);

private:
    bool hasStarted_ = false;
};

}  // namespace kestrino
