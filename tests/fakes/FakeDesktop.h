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
    void activateIgnoringOtherApps(bool ignoring) override {
        journal_.record(std::string("application.activateIgnoringOtherApps ") +
                        (ignoring ? "true" : "false"));
    }
    std::vector<std::string> arguments() const override { return commandLine; }
    void replyToApplicationShouldTerminate(bool shouldTerminate) override {
        journal_.record(std::string("application.replyToApplicationShouldTerminate ") +
                        (shouldTerminate ? "true" : "false"));
    }
    void runModalAlert(const platform::Alert& alert,
                       std::function<void(platform::AlertAnswer)> completion) override {
        journal_.record("application.runModalAlert " + alert.messageText);
        modalAlerts.push_back(alert);
        modalCompletions.push_back(std::move(completion));
    }
    void setMainMenu(const std::vector<platform::Menu>& newMenus,
                     std::weak_ptr<platform::MenuActionHandler> handler) override {
        journal_.record("application.setMainMenu");
        menus = newMenus;
        menuHandler = std::move(handler);
    }
    void orderFrontStandardAboutPanel(const platform::AboutPanelOptions& options) override {
        journal_.record("application.orderFrontStandardAboutPanel");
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

class FakeDesktop final : public platform::Desktop {
public:
    explicit FakeDesktop(Journal& journal) : journal_(journal) {}
    bool openURL(const std::string& url) override {
        journal_.record("desktop.openURL " + url);
        return opensSucceed;
    }
    void noteNewRecentDocument(const std::filesystem::path& file) override {
        journal_.record("desktop.noteNewRecentDocument " + file.string());
    }
    bool opensSucceed = true;

private:
    Journal& journal_;
};

class FakeSettingsStore final : public platform::SettingsStore {
public:
    explicit FakeSettingsStore(Journal& journal) : journal_(journal) {}
    std::optional<std::string> string(std::string_view group, std::string_view key) const override {
        const auto found = values.find({std::string(group), std::string(key)});
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    void setString(std::string_view group, std::string_view key, std::string_view value) override {
        journal_.record("settings.setString " + std::string(group) + " " + std::string(key) + " " +
                        std::string(value));
        values[{std::string(group), std::string(key)}] = std::string(value);
    }
    std::map<std::pair<std::string, std::string>, std::string> values;

private:
    Journal& journal_;
};

class FakeNotifications final : public platform::Notifications {
public:
    explicit FakeNotifications(Journal& journal) : journal_(journal) {}
    void setDelegate(std::weak_ptr<platform::NotificationsDelegate> newDelegate) override {
        journal_.record("notifications.setDelegate");
        delegate = std::move(newDelegate);
    }
    void send(const std::string& id, const platform::DesktopNotification& notification) override {
        journal_.record("notifications.send " + id + " " + notification.title + " / " +
                        notification.body);
        shown[id] = notification;
    }
    void withdraw(const std::string& id) override {
        journal_.record("notifications.withdraw " + id);
        shown.erase(id);
    }
    // What the desktop shows now, by id.
    std::map<std::string, platform::DesktopNotification> shown;
    std::weak_ptr<platform::NotificationsDelegate> delegate;

private:
    Journal& journal_;
};

class FakeSystemLog final : public platform::SystemLog {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class FakeUpdater final : public platform::Updater {
public:
    explicit FakeUpdater(Journal& journal) : journal_(journal) {}

    bool automaticallyChecksForUpdates() const override {
        journal_.record("updater.automaticallyChecksForUpdates");
        return automaticChecks;
    }
    void setAutomaticallyChecksForUpdates(bool checks) override {
        journal_.record("updater.setAutomaticallyChecksForUpdates");
        automaticChecks = checks;
    }
    bool sessionInProgress() const override {
        journal_.record("updater.sessionInProgress");
        return busy;
    }
    std::optional<platform::UpdaterError> start() override {
        journal_.record("updater.start");
        if (startFailure) {
            return platform::UpdaterError{*startFailure};
        }
        return std::nullopt;
    }
    void checkForUpdatesInBackground() override {
        journal_.record("updater.checkForUpdatesInBackground");
    }
    void checkForUpdates() override { journal_.record("updater.checkForUpdates"); }
    std::string credit() const override { return "Fake Updater 9.9 (Test Licence)"; }

    bool automaticChecks = true;
    bool busy = false;
    std::optional<std::string> startFailure;

private:
    Journal& journal_;
};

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

namespace kestrino::testing {

class FakeSignInSession final : public platform::SignInSession {
public:
    FakeSignInSession(Journal& journal, int number, bool starts)
        : journal_(journal), number_(number), starts_(starts) {}
    bool start() override {
        journal_.record("session" + std::to_string(number_) + ".start");
        return starts_;
    }
    void cancel() override { journal_.record("session" + std::to_string(number_) + ".cancel"); }

private:
    Journal& journal_;
    int number_;
    bool starts_;
};

// Records every session made; a test completes one by its number.
class FakeSignInSessions final : public platform::SignInSessions {
public:
    explicit FakeSignInSessions(Journal& journal) : journal_(journal) {}
    std::unique_ptr<platform::SignInSession> makeSession(const std::string& url,
                                                         const std::string& callbackScheme,
                                                         Completion completion) override {
        const int number = static_cast<int>(made.size()) + 1;
        journal_.record("signIn.makeSession" + std::to_string(number) + " " + url + " " +
                        callbackScheme);
        made.push_back(Made{url, callbackScheme, std::move(completion)});
        return std::make_unique<FakeSignInSession>(journal_, number, sessionsStart);
    }

    struct Made {
        std::string url;
        std::string callbackScheme;
        Completion completion;
    };
    std::vector<Made> made;
    bool sessionsStart = true;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
