#include "updater/StartupUpdateCheck.h"

namespace kestrino {

std::optional<platform::UpdaterError> StartupUpdateCheck::start(platform::Updater& updater) {
    if (hasStarted_) {
        return std::nullopt;
    }
    hasStarted_ = true;
    if (auto error = updater.start()) {
        return error;
    }
    // The busy test is only made when automatic checks are on.
    if (!updater.automaticallyChecksForUpdates()) {
        return std::nullopt;
    }
    if (updater.sessionInProgress()) {
        return std::nullopt;
    }
    updater.checkForUpdatesInBackground();
    return std::nullopt;
}

}  // namespace kestrino
