/*
 * Makes fake views and windows in place of GTK ones. Each make method journals the call, creates
 * the fake, keeps a typed pointer to it and returns the same object through its interface. A test
 * can thus drive the very object the code under test holds. The pointers are null until the
 * matching make method has run.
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

#include "fakes/FakeFailureView.h"
#include "fakes/FakeProgressIndicator.h"
#include "fakes/FakeSettingsWindow.h"
#include "fakes/FakeWebView.h"
#include "fakes/FakeWindow.h"
#include "fakes/Journal.h"
#include "platform/NavigationDelegate.h"
#include "platform/PageServices.h"
#include "platform/Toolkit.h"

namespace kestrino::testing {

class FakeToolkit final : public platform::Toolkit {
public:
    explicit FakeToolkit(Journal& journal) : journal_(journal) {}

    std::shared_ptr<platform::WebView> makeWebView(
        const platform::WebViewConfiguration& configuration) override {
        journal_.record("toolkit.makeWebView");
        // Only the newest of each kind is kept; a test that needs an earlier one must copy the
        // pointer before the next is made.
        webView = std::make_shared<FakeWebView>(journal_, configuration);
        return webView;
    }
    std::shared_ptr<platform::Window> makeWindow(const platform::WindowSpec& spec) override {
        journal_.record("toolkit.makeWindow");
        window = std::make_shared<FakeWindow>(journal_, spec);
        return window;
    }
    std::shared_ptr<platform::ProgressIndicator> makeProgressIndicator() override {
        journal_.record("toolkit.makeProgressIndicator");
        progress = std::make_shared<FakeProgressIndicator>(journal_);
        return progress;
    }
    std::shared_ptr<platform::FailureView> makeFailureView(
        const platform::FailureViewSpec& spec) override {
        journal_.record("toolkit.makeFailureView");
        failureView = std::make_shared<FakeFailureView>(journal_, spec);
        return failureView;
    }

    std::shared_ptr<platform::SettingsWindow> makeSettingsWindow(
        const platform::SettingsWindowSpec& spec) override {
        journal_.record("toolkit.makeSettingsWindow");
        // Kept here because FakeSettingsWindow is not given the spec; a test reaches the window's
        // contents through this copy.
        settingsSpec = spec;
        settingsWindow = std::make_shared<FakeSettingsWindow>(journal_);
        return settingsWindow;
    }
    std::optional<platform::SettingsWindowSpec> settingsSpec;
    std::shared_ptr<FakeSettingsWindow> settingsWindow;

    // These pointers share ownership, so a fake lives on after the code under test has let go of
    // it, and a test can still inspect it.
    std::shared_ptr<FakeWebView> webView;
    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<FakeProgressIndicator> progress;
    std::shared_ptr<FakeFailureView> failureView;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
