/*
 * Plays the updater with fields the test presets, and journals the calls made to it, getters
 * included. No check for updates takes place: both check methods leave an entry and change no
 * state.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/Platform.h"

namespace kestrino::testing {

class FakeUpdater final : public platform::Updater {
public:
    explicit FakeUpdater(Journal& journal) : journal_(journal) {}

    bool automaticallyChecksForUpdates() const override {
        // Even this const getter writes an entry, so reading the setting from a test adds to the
        // journal too; read automaticChecks directly to avoid that.
        journal_.record("updater.automaticallyChecksForUpdates");
        return automaticChecks;
    }
    void setAutomaticallyChecksForUpdates(bool checks) override {
        journal_.record("updater.setAutomaticallyChecksForUpdates");
        automaticChecks = checks;
    }
    bool sessionInProgress() const override {
        journal_.record("updater.sessionInProgress");
        return busy;
    }
    std::optional<platform::UpdaterError> start() override {
        journal_.record("updater.start");
        // An empty optional means success. A text set here is returned as the error on every start
        // until the test clears it.
        if (startFailure) {
            return platform::UpdaterError{*startFailure};
        }
        return std::nullopt;
    }
    void checkForUpdatesInBackground() override {
        journal_.record("updater.checkForUpdatesInBackground");
    }
    void checkForUpdates() override { journal_.record("updater.checkForUpdates"); }
    std::string credit() const override { return "Fake Updater 9.9 (Test Licence)"; }

    bool automaticChecks = true;
    // Set by the test; starting a check doesn't turn it on.
    bool busy = false;
    std::optional<std::string> startFailure;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
