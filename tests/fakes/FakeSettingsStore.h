/*
 * Keeps settings in an in-memory map keyed by group and key, which a test can fill or inspect
 * directly. Writes go to the journal and then into the map; reads leave no trace in the journal.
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

class FakeSettingsStore final : public platform::SettingsStore {
public:
    explicit FakeSettingsStore(Journal& journal) : journal_(journal) {}
    std::optional<std::string> string(std::string_view group, std::string_view key) const override {
        // The lookup builds owned strings because the map's key holds std::string, not views.
        const auto found = values.find({std::string(group), std::string(key)});
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    void setString(std::string_view group, std::string_view key, std::string_view value) override {
        journal_.record("settings.setString " + std::string(group) + " " + std::string(key) + " " +
                        std::string(value));
        // A repeated key overwrites the earlier value here, while the journal keeps both writes.
        values[{std::string(group), std::string(key)}] = std::string(value);
    }
    std::map<std::pair<std::string, std::string>, std::string> values;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
