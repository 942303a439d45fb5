/*
 * Launches a controller on fake platform services before each test and exposes the fakes.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/KestrinoApp.h"
#include "fakes/FakePlatform.h"

namespace kestrino::testing {

// A controller that has launched into the workspace, with an empty journal.
class LaunchedController : public ::testing::Test {
public:
    void SetUp() override {
        fakes.application.commandLine = {"kestrino", "--skip-updates"};
        controller = std::make_shared<KestrinoApp>(fakes.platform);
        controller->applicationDidFinishLaunching();
        // Queued launch work runs before the clear, so its journal entries cannot reach a test.
        fakes.mainQueue.runUntilIdle();
        fakes.journal.clear();
    }

    FakeWebView& webView() { return *fakes.toolkit.webView; }
    FakeWindow& window() { return *fakes.toolkit.window; }

    // Declared before the controller, so the platform it was built on is destroyed after it.
    FakePlatform fakes;
    std::shared_ptr<KestrinoApp> controller;
};

inline const platform::ScriptResult pageHasNothingUnsaved{true, "", false};
inline const platform::ScriptResult pageHoldsUnsavedWork{true, "", true};

}  // namespace kestrino::testing
