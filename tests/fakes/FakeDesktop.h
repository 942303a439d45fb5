/*
 * Plays the desktop by journalling the URLs and recent files it is given, without opening or
 * storing them.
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

class FakeDesktop final : public platform::Desktop {
public:
    explicit FakeDesktop(Journal& journal) : journal_(journal) {}
    bool openURL(const std::string& url) override {
        journal_.record("desktop.openURL " + url);
        return opensSucceed;
    }
    void addRecentFile(const std::filesystem::path& file) override {
        journal_.record("desktop.addRecentFile " + file.string());
    }
    // Set to false to have openURL report failure; the attempt is journalled either way.
    bool opensSucceed = true;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
