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
    void bringToFront() override { journal_.record("application.bringToFront"); }
    std::vector<std::string> arguments() const override { return commandLine; }
    void replyToQuitRequest(bool shouldTerminate) override {
        journal_.record(std::string("application.replyToQuitRequest ") +
                        (shouldTerminate ? "true" : "false"));
    }
    void showModalAlert(const platform::Alert& alert,
                        std::function<void(platform::AlertAnswer)> completion) override {
        journal_.record("application.showModalAlert " + alert.heading);
        modalAlerts.push_back(alert);
        modalCompletions.push_back(std::move(completion));
    }
    void setMainMenu(const std::vector<platform::Menu>& newMenus,
                     std::weak_ptr<platform::MenuActionHandler> handler) override {
        journal_.record("application.setMainMenu");
        menus = newMenus;
        menuHandler = std::move(handler);
    }
    void showAboutDialog(const platform::AboutPanelOptions& options) override {
        journal_.record("application.showAboutDialog");
        aboutPanels.push_back(options);
    }
    std::vector<platform::Menu> menus;
    std::weak_ptr<platform::MenuActionHandler> menuHandler;
    std::vector<platform::AboutPanelOptions> aboutPanels;

    // Answers the oldest open modal alert.
    void answerModal(platform::AlertAnswer response) {
        if (modalCompletions.empty()) {
            ADD_FAILURE() << "no modal alert is open";
            return;
        }
        auto completion = std::move(modalCompletions.front());
        modalCompletions.erase(modalCompletions.begin());
        completion(response);
    }
    std::vector<platform::Alert> modalAlerts;
    std::vector<std::function<void(platform::AlertAnswer)>> modalCompletions;

    std::weak_ptr<platform::ApplicationDelegate> delegate;
    std::vector<std::string> commandLine{"kestrino"};
    std::function<void()> onRun;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
