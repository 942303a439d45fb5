// The settings window with its choices: automatic update checks and starting at login.
#include "app/AppTexts.h"
#include "app/KestrinoApp.h"
#include "commands/LoginStartEntry.h"

namespace kestrino {

namespace {

// Inside a sandbox the portal's entry is on the host, out of sight: the choice is kept here.
constexpr std::string_view loginStartGroup = "LoginStart";
// Read by startsAtLogin and written by toggleStartAtLogin, in the sandbox only.
constexpr std::string_view loginStartKey = "StartsAtLogin";

}  // namespace

// The window is built once and kept in settingsWindow. While it is kept, a further call only
// brings it forward, so the checkbox states are not read again.
void KestrinoApp::settings() {
    if (settingsWindow) {
        settingsWindow->present();
        return;
    }
    platform::SettingsWindowSpec spec;
    spec.title = AppTexts::settingsTitle;
    spec.checkboxTitle = AppTexts::automaticUpdateChecks;
    // Read once, when the window is built; afterwards only the user's clicks change it.
    spec.checkboxOn = updater && updater->automaticallyChecksForUpdates();
    spec.explanation = AppTexts::automaticUpdateChecksExplanation;
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    // Held weakly because the controller owns the settings window: a strong pointer inside the
    // window's callback would form a cycle and keep both alive.
    spec.onToggle = [weakSelf](bool on) {
        if (auto self = weakSelf.lock()) {
            self->toggleUpdates(on);
        }
    };
    platform::SettingsCheckbox loginStart;
    loginStart.title = AppTexts::startAtLogin;
    loginStart.on = startsAtLogin();
    loginStart.explanation = AppTexts::startAtLoginExplanation;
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

// The answer has two sources. In a sandbox it is the stored choice, where only "1" counts as on,
// so "0" or any other value reads as off. Elsewhere the autostart entry itself is the answer, and
// no setting is consulted.
bool KestrinoApp::startsAtLogin() const {
    auto& loginStart = platform_.loginStart;
    if (loginStart.insideSandbox()) {
        return platform_.settings.string(loginStartGroup, loginStartKey) == "1";
    }
    return loginStart.hasAutostartEntry();
}

// In a sandbox the change is only requested here, and the rest happens when the desktop answers.
// Outside it, the entry is written or removed at once.
void KestrinoApp::toggleStartAtLogin(bool on) {
    auto& loginStart = platform_.loginStart;
    if (loginStart.insideSandbox()) {
        platform::BackgroundRequest request;
        request.reason = AppTexts::startAtLoginReason;
        // Switching off goes through the same request, with autostart false, rather than through
        // removeAutostartEntry.
        request.autostart = on;
        request.commandLine = LoginStartEntry::sandboxCommandLine();
        std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
        loginStart.requestBackground(
            request, platform::CompletionHandler<bool>([weakSelf, on](bool granted) {
                auto self = weakSelf.lock();
                if (!self) {
                    return;
                }
                // A refusal leaves the stored choice untouched, so startsAtLogin goes on reporting
                // the last one granted.
                if (!granted) {
                    self->platform_.log.write("The desktop refused to start Kestrino at login.");
                    return;
                }
                // Stored only after the grant, in the form startsAtLogin compares with: switching
                // off stores "0", which it reads as false.
                self->platform_.settings.setString(loginStartGroup, loginStartKey, on ? "1" : "0");
            }));
        return;
    }
    // Nothing is stored in the settings on this path, since startsAtLogin looks for the entry
    // itself. A failure is only logged, and the next reading follows whatever entry is there.
    const bool done = on ? loginStart.writeAutostartEntry(
                               LoginStartEntry::autostartEntry(loginStart.executable()))
                         : loginStart.removeAutostartEntry();
    if (!done) {
        platform_.log.write(on ? "Kestrino could not write its autostart entry."
                               : "Kestrino could not remove its autostart entry.");
    }
}

}  // namespace kestrino
