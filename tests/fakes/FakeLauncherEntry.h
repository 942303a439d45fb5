/*
 * Plays the launcher icon's count and progress. Each update is journalled as readable text and
 * also kept whole, so a test can compare either form.
 */
#pragma once

#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/LauncherEntry.h"

namespace kestrino::testing {

class FakeLauncherEntry final : public platform::LauncherEntry {
public:
    explicit FakeLauncherEntry(Journal& journal) : journal_(journal) {}
    void update(const platform::LauncherEntryState& state) override {
        journal_.record("launcherEntry.update " + describe(state));
        updates.push_back(state);
    }
    // "count 3, progress 0.5", "count -, progress -" for a hidden one.
    static std::string describe(const platform::LauncherEntryState& state) {
        // Only a missing value gives "-"; a count of zero is written as "count 0".
        return "count " + (state.count ? std::to_string(*state.count) : std::string("-")) +
               ", progress " + (state.progress ? Journal::number(*state.progress) : "-");
    }
    // In order of arrival, so the last element is the state now shown.
    std::vector<platform::LauncherEntryState> updates;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
