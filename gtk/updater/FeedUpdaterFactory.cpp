/*
 * Assembles an updater for the desktop out of the build's settings, the services the factory was
 * given and a set of parts made afresh for each updater. The clock, transfers, package files,
 * window and installation probe live in a base class of the updater object, so they share its
 * lifetime exactly. The settings, queue and log are only referenced and must outlive each updater
 * made.
 */
#include "gtk/updater/FeedUpdaterFactory.h"

#include <string>

#include "gtk/GObjectPtr.h"
#include "gtk/updater/AdwUpdateWindows.h"
#include "gtk/updater/DpkgInstallationProbe.h"
#include "gtk/updater/GioUpdatePackageFiles.h"
#include "gtk/updater/SoupHttpFetcher.h"
#include "gtk/updater/UpdateKey.h"
#include "kestrino/BuildSettings.h"
#include "updater/FeedUpdater.h"
#include "updater/UpdateDownloads.h"

namespace kestrino::gtk {

namespace {

class SystemWallClock final : public platform::WallClock {
public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

// The updater's own folder within the user cache directory, where the fetcher puts its files.
std::string downloadDirectory() {
    return update::downloadFolder(g_get_user_cache_dir()).string();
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

// The desktop pieces the updater works through.
struct DesktopUpdaterParts {
    // The fetcher receives the updater's folder, while packages receives the cache directory above
    // it, because the clean-up takes the cache directory as its starting point.
    explicit DesktopUpdaterParts(GtkApplication* application)
        : fetcher(downloadDirectory()), packages(g_get_user_cache_dir()), windows(application) {}

    SystemWallClock clock;
    SoupHttpFetcher fetcher;
    GioUpdatePackageFiles packages;
    AdwUpdateWindows windows;
    DpkgInstallationProbe installation;
};

// The updater together with its desktop pieces: as a base listed first, they are made before
// the updater and go after it.
class DesktopFeedUpdater final : private DesktopUpdaterParts, public update::FeedUpdater {
public:
    // The parts must be built before FeedUpdater's constructor receives references to them, which
    // the order of the bases ensures, not the order written here.
    DesktopFeedUpdater(GtkApplication* application, platform::SettingsStore& settings,
                       platform::MainQueue& mainQueue, platform::SystemLog& log)
        : DesktopUpdaterParts(application),
          update::FeedUpdater(buildConfiguration(),
                              update::UpdaterServices{mainQueue, settings, log, clock, fetcher,
                                                      packages, windows, installation}) {}
};

}  // namespace

std::unique_ptr<platform::Updater> FeedUpdaterFactory::makeUpdater() {
    return std::make_unique<DesktopFeedUpdater>(application_, settings_, mainQueue_, log_);
}

}  // namespace kestrino::gtk
