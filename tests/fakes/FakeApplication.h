/*
 * Plays the desktop application for tests: calls that act on it are journalled, and what they pass
 * is kept in the journal line or in public fields. run() has no event loop; it calls onRun, if
 * set, and returns 0, so a test puts there what should happen while the application runs. Modal
 * alerts stay open until answerModal passes an answer to the oldest completion.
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

class FakeApplication final : public platform::Application {
public:
    explicit FakeApplication(Journal& journal) : journal_(journal) {}

    void setDelegate(std::weak_ptr<platform::ApplicationDelegate> newDelegate) override {
        journal_.record("application.setDelegate");
        delegate = std::move(newDelegate);
    }
    int run() override {
        journal_.record("application.run");
        if (onRun) {
            onRun();
        }
        return 0;
    }
    std::vector<std::string> arguments() const override { return commandLine; }
    void replyToQuitRequest(bool quit) override {
        journal_.record(std::string("application.replyToQuitRequest ") + (quit ? "true" : "false"));
    }
    void showModalAlert(const platform::Alert& alert,
                        std::function<void(platform::AlertAnswer)> completion) override {
        journal_.record("application.showModalAlert " + alert.heading);
        // Alerts stay in this list after they are answered, while their completions are taken out,
        // so after the first answer the two lists no longer match by index.
        modalAlerts.push_back(alert);
        modalCompletions.push_back(std::move(completion));
    }
    void setMenubar(const std::vector<platform::Menu>& newMenus,
                    std::weak_ptr<platform::MenuActionHandler> handler) override {
        journal_.record("application.setMenubar");
        menus = newMenus;
        menuHandler = std::move(handler);
    }
    void showAboutDialog(const platform::AboutDialog& about) override {
        journal_.record("application.showAboutDialog");
        aboutDialogs.push_back(about);
    }
    std::vector<platform::Menu> menus;
    std::weak_ptr<platform::MenuActionHandler> menuHandler;
    std::vector<platform::AboutDialog> aboutDialogs;

    // Answers the oldest open modal alert.
    void answerModal(platform::AlertAnswer response) {
        if (modalCompletions.empty()) {
            ADD_FAILURE() << "no modal alert is open";
            return;
        }
        // The completion is taken out of the list before it runs, so it can show another alert,
        // which appends to the same list, and that one waits for its own answer.
        auto completion = std::move(modalCompletions.front());
        modalCompletions.erase(modalCompletions.begin());
        completion(response);
    }
    std::vector<platform::Alert> modalAlerts;
    std::vector<std::function<void(platform::AlertAnswer)>> modalCompletions;

    std::weak_ptr<platform::ApplicationDelegate> delegate;
    // Just the program name, as in a launch without arguments.
    std::vector<std::string> commandLine{"kestrino"};
    std::function<void()> onRun;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
