/*
 * Builds the updater for the GTK desktop and hands it out behind platform::UpdaterController. The
 * factory passes its application, settings, main queue and log to a controller, which adds its own
 * clock, fetcher, package files, windows and installation probe. The controller's methods then
 * forward to the one FeedUpdater built over those pieces.
 */
#include "platform/gtk/updater/FeedUpdaterFactory.h"

#include <string>

#include "commands/update/FeedUpdater.h"
#include "kestrino/BuildSettings.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/updater/AdwUpdateWindows.h"
#include "platform/gtk/updater/DpkgInstallationProbe.h"
#include "platform/gtk/updater/GioUpdatePackageFiles.h"
#include "platform/gtk/updater/SoupHttpFetcher.h"
#include "platform/gtk/updater/UpdateKey.h"

namespace kestrino::gtk {

namespace {

class SystemWallClock final : public platform::WallClock {
public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

// The fetcher and the package files are both given this folder, so the two must keep agreeing on
// it.
std::string downloadDirectory() {
    GCharPtr path(g_build_filename(g_get_user_cache_dir(), "kestrino", "updates", nullptr));
    return path.get();
}

update::UpdaterConfiguration buildConfiguration() {
    update::UpdaterConfiguration configuration;
    configuration.feedURL = std::string(build::updateFeedURL);
    configuration.publicKey = std::string(updatePublicKey());
    // A build without a version leaves currentVersion at its default.
    if (build::version) {
        configuration.currentVersion = std::string(*build::version);
    }
    return configuration;
}

// The updater with the desktop pieces it works through, which it outlives by none: they are
// made before it and go after it.
class FeedUpdaterController final : public platform::UpdaterController {
public:
    // clock_ and installation_ are missing from the initialiser list but are ready when updater_
    // receives them, because members are made in order of declaration, not in list order.
    FeedUpdaterController(GtkApplication* application, platform::SettingsStore& settings,
                          platform::MainQueue& mainQueue, platform::SystemLog& log)
        : fetcher_(downloadDirectory()),
          packages_(downloadDirectory()),
          windows_(application),
          updater_(buildConfiguration(),
                   update::UpdaterServices{mainQueue, settings, log, clock_, fetcher_, packages_,
                                           windows_, installation_}) {}

    platform::Updater& updater() override { return updater_; }
    void checkForUpdates() override { updater_.checkForUpdates(); }
    std::string credit() const override { return updater_.credit(); }

private:
    SystemWallClock clock_;
    SoupHttpFetcher fetcher_;
    GioUpdatePackageFiles packages_;
    AdwUpdateWindows windows_;
    DpkgInstallationProbe installation_;
    // Keep this the last member, since its constructor is given the members above.
    update::FeedUpdater updater_;
};

}  // namespace

std::unique_ptr<platform::UpdaterController> FeedUpdaterFactory::makeUpdaterController() {
    return std::make_unique<FeedUpdaterController>(application_, settings_, mainQueue_, log_);
}

}  // namespace kestrino::gtk
