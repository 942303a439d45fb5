#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/KestrinoApp.h"
#include "fakes/FakePlatform.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino::testing {

// A controller that has launched into the workspace, with an empty journal.
class LaunchedController : public ::testing::Test {
public:
    void SetUp() override {
        fakes.application.commandLine = {"kestrino", "--skip-updates"};
        controller = std::make_shared<KestrinoApp>(fakes.platform);
        controller->startup();
        fakes.mainQueue.runUntilIdle();
        fakes.journal.clear();
    }

    FakeWebView& webView() { return *fakes.toolkit.webView; }
    FakeWindow& window() { return *fakes.toolkit.window; }

    // Declared before the controller, so the platform it was built on is destroyed after it.
    FakePlatform fakes;
    std::shared_ptr<KestrinoApp> controller;
};

// The workspace page, shown in the view, navigates its own top frame to `url` right after the
// user's click in it, as its link or its script does.
inline platform::NavigationAnswer pageNavigatesOnClick(KestrinoApp& controller, FakeWebView& view,
                                                       const std::string& url) {
    if (!view.currentURL) {
        view.currentURL = NavigationPolicy::workspace();
    }
    controller.navigationReported(view, platform::ActivationReport{true, *view.currentURL});
    controller.navigationReported(view, platform::NavigateReport{url, true, false});
    platform::EngineNavigation navigation;
    navigation.url = url;
    navigation.type = platform::EngineNavigation::Type::linkClicked;
    navigation.userGesture = true;
    return controller.decideNavigation(view, navigation);
}

// A navigation with no report before it: a cross-site frame's, as far as anyone can tell.
inline platform::NavigationAnswer frameNavigatesUnannounced(KestrinoApp& controller,
                                                            FakeWebView& view,
                                                            const std::string& url,
                                                            bool engineGesture = false) {
    platform::EngineNavigation navigation;
    navigation.url = url;
    navigation.userGesture = engineGesture;
    navigation.referrer = "https://attacker.example/";
    return controller.decideNavigation(view, navigation);
}

// A launched controller whose view shows the workspace, with the two ways a navigation reaches
// it: the page's own on the user's click, and one nobody announced.
class WorkspaceShownController : public LaunchedController {
public:
    void SetUp() override {
        LaunchedController::SetUp();
        webView().currentURL = NavigationPolicy::workspace();
    }

    platform::NavigationActionPolicy clickTo(const std::string& url) {
        return pageNavigatesOnClick(*controller, webView(), url).policy;
    }
    platform::NavigationActionPolicy fromNowhere(const std::string& url,
                                                 bool engineGesture = false) {
        return frameNavigatesUnannounced(*controller, webView(), url, engineGesture).policy;
    }
};

inline const platform::ScriptResult pageHasNothingUnsaved{true, "", false};
inline const platform::ScriptResult pageHoldsUnsavedWork{true, "", true};

}  // namespace kestrino::testing
