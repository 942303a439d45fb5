#pragma once

#include <adwaita.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gtk/GObjectPtr.h"
#include "platform/Views.h"

namespace kestrino::gtk {

// The settings window: fixed size, titled and closable only, hidden when closed.
class AdwSettingsWindow final : public platform::SettingsWindow {
public:
    AdwSettingsWindow(GtkApplication* application, const platform::SettingsWindowSpec& spec);
    ~AdwSettingsWindow() override;

    void present() override;

private:
    static void toggled(GtkCheckButton* button, gpointer self);
    static void moreToggled(GtkCheckButton* button, gpointer self);

    GObjectPtr<GtkWidget> window_;
    GtkWidget* checkbox_ = nullptr;  // owned by window_
    std::function<void(bool on)> onToggle_;
    // The further check boxes (owned by window_) and what each runs.
    std::vector<std::pair<GtkWidget*, std::function<void(bool on)>>> moreCheckboxes_;
};

}  // namespace kestrino::gtk
