#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakeUpdater.h"
#include "fakes/Journal.h"
#include "platform/Platform.h"

namespace kestrino::testing {

// Hands out one prepared updater; a second request fails the test through the journal.
class FakeUpdaterFactory final : public platform::UpdaterFactory {
public:
    explicit FakeUpdaterFactory(Journal& journal)
        : journal_(journal),
          prepared_(std::make_unique<FakeUpdater>(journal)),
          updater(*prepared_) {}
    std::unique_ptr<platform::Updater> makeUpdater() override {
        journal_.record("updaters.makeUpdater");
        return std::move(prepared_);
    }

private:
    Journal& journal_;
    std::unique_ptr<FakeUpdater> prepared_;

public:
    FakeUpdater& updater;  // stays valid while the controller that took it lives
};

}  // namespace kestrino::testing
