#pragma once

#include <memory>
#include <string>

namespace kestrino::platform {

struct UpdaterError {
    std::string message;
};

// The application's updater: checks for, downloads and installs new versions of itself.
class Updater {
public:
    virtual ~Updater() = default;

    // The user's choice, kept by the updater across launches.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    // True while a check, download or installation is under way.
    virtual bool sessionInProgress() const = 0;
    // Starts the updater; false with the reason in error when it cannot run.
    virtual bool startUpdater(UpdaterError& error) = 0;
    // One check that shows nothing unless a newer version is found.
    virtual void checkForUpdatesInBackground() = 0;
};

// Owns the updater and the updater's own windows.
class UpdaterController {
public:
    virtual ~UpdaterController() = default;
    // The one updater of the process, the same object on every call.
    virtual Updater& updater() = 0;
    // A check that the user asked for; its progress and result are shown in the updater's windows.
    virtual void checkForUpdates() = 0;
    // One line for the about window: the updater's name, version and licence, with what it uses.
    virtual std::string credit() const = 0;
};

class UpdaterFactory {
public:
    virtual ~UpdaterFactory() = default;
    // A controller whose updater exists but is not started yet.
    virtual std::unique_ptr<UpdaterController> makeUpdaterController() = 0;
};

}  // namespace kestrino::platform
