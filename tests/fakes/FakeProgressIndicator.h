/*
 * Plays the progress bar by journalling each change and keeping the latest value and visibility
 * for a test to read.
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

class FakeProgressIndicator final : public platform::ProgressIndicator {
public:
    explicit FakeProgressIndicator(Journal& journal) : journal_(journal) {}
    void setValue(double newValue) override {
        // Journalled on each call, even when the value is the same, so repeated updates show up in
        // a test.
        journal_.record("progress.setValue " + Journal::number(newValue));
        currentValue = newValue;
    }
    void setHidden(bool newHidden) override {
        journal_.record(std::string("progress.setHidden ") + (newHidden ? "true" : "false"));
        hidden = newHidden;
    }

    double currentValue = -1.0;  // unset until the controller sets it
    // Starts hidden, unlike FakeFailureView, so a test sees it visible only after
    // setHidden(false).
    bool hidden = true;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
