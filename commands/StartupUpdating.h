#pragma once

#include <optional>
#include <string>

namespace kestrino {

struct StartupUpdateError {
    std::string message;
};

// What the launch-time check sees of the updater.
class StartupUpdating {
public:
    virtual ~StartupUpdating() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual bool sessionInProgress() const = 0;
    // Starts the updater; the error when it cannot.
    virtual std::optional<StartupUpdateError> start() = 0;
    virtual void checkForUpdatesInBackground() = 0;
};

}  // namespace kestrino
