/*
 * Plays the view shown when a page fails to load. It keeps the spec it was made with, so a test
 * can check its contents and press its button, and it tracks whether it is hidden.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/NavigationDelegate.h"
#include "platform/PageServices.h"
#include "platform/Toolkit.h"

namespace kestrino::testing {

class FakeFailureView final : public platform::FailureView {
public:
    FakeFailureView(Journal& journal, platform::FailureViewSpec madeWith)
        : spec(std::move(madeWith)), journal_(journal) {}
    void setHidden(bool newHidden) override {
        journal_.record(std::string("failureView.setHidden ") + (newHidden ? "true" : "false"));
        hidden = newHidden;
    }
    // Runs the spec's action directly, even while the view is hidden.
    void pressButton() const { spec.buttonAction(); }

    const platform::FailureViewSpec spec;
    bool hidden = false;  // a new view is visible until hidden

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
