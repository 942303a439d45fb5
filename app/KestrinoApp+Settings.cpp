// The settings window with its one choice: automatic update checks.
#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::settings(platform::Sender) {
    if (settingsWindow) {
        settingsWindow->makeKeyAndOrderFront();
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
    spec.onToggle = [weakSelf](const platform::SenderControl& checkbox) {
        if (auto self = weakSelf.lock()) {
            self->toggleUpdates(&checkbox);
        }
    };
    auto built = platform_.toolkit.makeSettingsWindow(spec);
    built->setReleasedWhenClosed(false);
    built->makeKeyAndOrderFront();
    settingsWindow = std::move(built);
}

void KestrinoApp::toggleUpdates(platform::Sender sender) {
    if (updater) {
        updater->setAutomaticallyChecksForUpdates(sender && sender->isOn());
    }
}

}  // namespace kestrino
