/*
 * Lets code written against StartupUpdating drive a platform updater, forwarding each call and
 * turning the updater's success flag and error parameter into an optional error.
 */
#pragma once

#include "commands/StartupUpdating.h"
#include "platform/Updater.h"

namespace kestrino {

// Presents the platform's updater to the launch-time check, member by member.
class UpdaterStartupAdapter final : public StartupUpdating {
public:
    explicit UpdaterStartupAdapter(platform::Updater& updater) : updater_(updater) {}

    bool automaticallyChecksForUpdates() const override {
        return updater_.automaticallyChecksForUpdates();
    }
    bool sessionInProgress() const override { return updater_.sessionInProgress(); }
    std::optional<StartupUpdateError> start() override {
        // The sense flips here: true from the platform becomes nullopt, and the message is copied
        // out only on failure.
        platform::UpdaterError error;
        if (updater_.startUpdater(error)) {
            return std::nullopt;
        }
        return StartupUpdateError{error.message};
    }
    void checkForUpdatesInBackground() override { updater_.checkForUpdatesInBackground(); }

private:
    // Not owned: the updater must outlive this adapter.
    platform::Updater& updater_;
};

}  // namespace kestrino
