#pragma once

#include "platform/SettingsStore.h"
#include "platform/Updater.h"

namespace kestrino::gtk {

// The updater of a build that names no signed update feed: it keeps the user's choice but cannot
// start, and says so, so the launch reports that no automatic check runs.
class UnconfiguredUpdater final : public platform::Updater, public platform::UpdaterController {
public:
    explicit UnconfiguredUpdater(platform::SettingsStore& settings) : settings_(settings) {}

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool checks) override;
    bool sessionInProgress() const override { return false; }
    bool startUpdater(platform::UpdaterError& error) override;
    void checkForUpdatesInBackground() override {}

    platform::Updater& updater() override { return *this; }
    void checkForUpdates() override {}

private:
    platform::SettingsStore& settings_;
};

class UnconfiguredUpdaterFactory final : public platform::UpdaterFactory {
public:
    explicit UnconfiguredUpdaterFactory(platform::SettingsStore& settings) : settings_(settings) {}
    std::unique_ptr<platform::UpdaterController> makeUpdaterController() override {
        return std::make_unique<UnconfiguredUpdater>(settings_);
    }

private:
    platform::SettingsStore& settings_;
};

}  // namespace kestrino::gtk
