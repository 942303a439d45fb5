// The settings window with its choices: automatic update checks and starting at login.
#include "app/KestrinoApp.h"
#include "commands/LoginStartEntry.h"

namespace kestrino {

namespace {

// Inside a sandbox the portal's entry is on the host, out of sight: the choice is kept here.
constexpr std::string_view loginStartGroup = "LoginStart";
constexpr std::string_view loginStartKey = "StartsAtLogin";

}  // namespace

void KestrinoApp::settings() {
    if (settingsWindow) {
        settingsWindow->present();
        return;
    }
    platform::SettingsWindowSpec spec;
    spec.title = "設定";
    spec.checkboxTitle = "新しいバージョンを自動で確認する";
    // Read once, when the window is built; afterwards only the user's clicks change it.
    spec.checkboxOn = updater && updater->automaticallyChecksForUpdates();
    spec.explanation =
        "起動時と1日ごとに確認し、新しいバージョンが見つかるとお知らせします。"
        "インストール前に内容を確認できます。Web機能の更新は再読み込みで反映されます。";
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    spec.onToggle = [weakSelf](bool on) {
        if (auto self = weakSelf.lock()) {
            self->toggleUpdates(on);
        }
    };
    platform::SettingsCheckbox loginStart;
    loginStart.title = "ログイン時に起動";
    loginStart.on = startsAtLogin();
    loginStart.explanation =
        "ウィンドウを開かずに起動し、通知と未読数を受け取ります。"
        "開くとすぐにウィンドウが表示されます。";
    loginStart.onToggle = [weakSelf](bool on) {
        if (auto self = weakSelf.lock()) {
            self->toggleStartAtLogin(on);
        }
    };
    spec.moreCheckboxes.push_back(std::move(loginStart));
    // Room for the second choice with the same margins round both.
    spec.height = 310;
    auto built = platform_.toolkit.makeSettingsWindow(spec);
    built->present();
    settingsWindow = std::move(built);
}

void KestrinoApp::toggleUpdates(bool on) {
    if (updater) {
        updater->setAutomaticallyChecksForUpdates(on);
    }
}

bool KestrinoApp::startsAtLogin() const {
    auto& loginStart = platform_.loginStart;
    if (loginStart.insideSandbox()) {
        return platform_.settings.string(loginStartGroup, loginStartKey) == "1";
    }
    return loginStart.hasAutostartEntry();
}

void KestrinoApp::toggleStartAtLogin(bool on) {
    auto& loginStart = platform_.loginStart;
    if (loginStart.insideSandbox()) {
        platform::BackgroundRequest request;
        request.reason = "ログイン時に起動して、通知と未読数を受け取るため";
        request.autostart = on;
        request.commandLine = LoginStartEntry::sandboxCommandLine();
        std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
        loginStart.requestBackground(
            request, platform::CompletionHandler<bool>([weakSelf, on](bool granted) {
                auto self = weakSelf.lock();
                if (!self) {
                    return;
                }
                if (!granted) {
                    self->platform_.log.write("The desktop refused to start Kestrino at login.");
                    return;
                }
                self->platform_.settings.setString(loginStartGroup, loginStartKey, on ? "1" : "0");
            }));
        return;
    }
    const bool done = on ? loginStart.writeAutostartEntry(
                               LoginStartEntry::autostartEntry(loginStart.executable()))
                         : loginStart.removeAutostartEntry();
    if (!done) {
        platform_.log.write(on ? "Kestrino could not write its autostart entry."
                               : "Kestrino could not remove its autostart entry.");
    }
}

}  // namespace kestrino
