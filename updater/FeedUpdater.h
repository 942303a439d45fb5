#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/HttpFetcher.h"
#include "platform/Installation.h"
#include "platform/MainQueue.h"
#include "platform/SettingsStore.h"
#include "platform/SystemLog.h"
#include "platform/UpdatePackageFiles.h"
#include "platform/UpdateWindows.h"
#include "platform/Updater.h"
#include "platform/WallClock.h"

namespace kestrino::update {

struct UpdaterConfiguration {
    std::string feedURL;    // https; its signature is at the same address plus ".sig"
    std::string publicKey;  // base64 of the 32-byte Ed25519 key that signs feeds and packages
    std::optional<std::string> currentVersion;  // this build's version
};

// What the updater works through. Each outlives the updater.
struct UpdaterServices {
    platform::MainQueue& mainQueue;
    platform::SettingsStore& settings;
    platform::SystemLog& log;
    platform::WallClock& clock;
    platform::HttpFetcher& fetcher;
    platform::UpdatePackageFiles& packages;
    platform::UpdateWindows& windows;
    platform::InstallationProbe& installation;
};

// The updater: reads a signed feed (UpdateFeed.h) at launch and once a day, announces a newer
// version with its release notes, and on the user's word downloads the package, verifies its
// signature and only then hands it to the system's installer for Debian packages.
//
// It updates only what a Debian package installed: inside a Flatpak, or run from a path no
// package owns, it stands aside (no checks; the user's check says why). The installation is
// looked at once, after the launch.
//
// A session runs from the start of a check until its window closes or the installer has been
// opened; one session at a time. A quiet check shows nothing unless it finds a version that is
// newer than this build and not the one the user chose to skip; a check that the user asked for
// shows its progress and every outcome, a skipped version included. The user's check needs no
// started updater (a launch with "--skip-updates" starts none); a build that cannot start says
// so in the window.
//
// Once started, one timer runs at a time, set for a day after the last check; the time of the
// last check is kept in the settings store, so the day spans launches. The timer stands still
// while the computer sleeps, so a check can come later than a day; it never comes twice.
class FeedUpdater : public platform::Updater {
public:
    static constexpr std::chrono::hours checkInterval{24};

    FeedUpdater(UpdaterConfiguration configuration, UpdaterServices services);
    ~FeedUpdater() override;
    FeedUpdater(const FeedUpdater&) = delete;
    FeedUpdater& operator=(const FeedUpdater&) = delete;

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool checks) override;
    bool sessionInProgress() const override;
    std::optional<platform::UpdaterError> start() override;
    void checkForUpdatesInBackground() override;

    void checkForUpdates() override;
    std::string credit() const override;

private:
    // The checks' and the download's state; every asynchronous step holds it weakly.
    class StateMachine;
    std::shared_ptr<StateMachine> machine_;
};

}  // namespace kestrino::update
