#pragma once

#include <adwaita.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtk/GObjectPtr.h"
#include "platform/Sender.h"
#include "platform/Views.h"
#include "platform/Window.h"

namespace kestrino::gtk {

// The settings window: fixed size, titled and closable only, hidden when closed.
class AdwSettingsWindow final : public platform::Window {
public:
    AdwSettingsWindow(GtkApplication* application, const platform::SettingsWindowSpec& spec);
    ~AdwSettingsWindow() override;

    void setTitle(const std::string& title) override;
    void setTitlebarAppearsTransparent(bool) override {}
    void setReleasedWhenClosed(bool released) override;
    void setDelegate(std::weak_ptr<platform::WindowDelegate>) override {}
    void setMinSize(platform::Size) override {}
    void saveSizeUnder(const std::string&) override {}
    // The window manager places new windows, centred on the parent or the screen.
    void restoreSavedSize(const std::string&) override {}
    void setContent(platform::WebView&, platform::ProgressIndicator&,
                    platform::FailureView&) override {}
    void present() override;
    void close() override;
    void showAlert(const platform::Alert& alert,
                   std::function<void(platform::AlertAnswer)> completion) override;
    void showSaveDialog(
        const platform::SaveDialog&,
        std::function<void(std::optional<std::filesystem::path>)> completion) override;
    void showOpenDialog(
        const platform::OpenDialog&,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> completion) override;
    bool hasAttachedSheet() const override { return false; }

private:
    class Checkbox;
    static void toggled(GtkCheckButton* button, gpointer self);
    static void moreToggled(GtkCheckButton* button, gpointer self);

    GObjectPtr<GtkWidget> window_;
    GtkWidget* checkbox_ = nullptr;  // owned by window_
    std::function<void(const platform::SenderControl&)> onToggle_;
    // The further check boxes (owned by window_) and what each runs.
    std::vector<std::pair<GtkWidget*, std::function<void(const platform::SenderControl&)>>>
        moreCheckboxes_;
    platform::Size size_;
};

}  // namespace kestrino::gtk
