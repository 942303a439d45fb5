#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kestrino::platform {

struct UpdaterError {
    std::string message;
};

// The application's updater: checks for, downloads and installs new versions of itself, and
// shows a check's progress and result in windows of its own.
class Updater {
public:
    virtual ~Updater() = default;

    // The user's choice, kept by the updater across launches.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    // True while a check, download or installation is under way.
    virtual bool sessionInProgress() const = 0;
    // Starts the updater; the reason when it cannot run.
    virtual std::optional<UpdaterError> start() = 0;
    // One check that shows nothing unless a newer version is found.
    virtual void checkForUpdatesInBackground() = 0;
    // A check that the user asked for.
    virtual void checkForUpdates() = 0;
    // One line for the about window: the updater's name, version and licence, with what it uses.
    virtual std::string credit() const = 0;
};

class UpdaterFactory {
public:
    virtual ~UpdaterFactory() = default;
    // The process's one updater, made but not started yet.
    virtual std::unique_ptr<Updater> makeUpdater() = 0;
};

}  // namespace kestrino::platform
