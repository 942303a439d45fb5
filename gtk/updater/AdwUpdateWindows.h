#pragma once

#include <adwaita.h>

#include <functional>

#include "gtk/GObjectPtr.h"
#include "platform/UpdateWindows.h"

namespace kestrino::gtk {

// The updater's small libadwaita window: a heading, a line of text, the release notes in a
// scrollable read-only view, a spinner while busy, and the buttons in a row at the bottom.
// Escape and the close button dismiss it. It belongs to the application, so moving between it
// and the main window counts as staying in the application.
class AdwUpdateWindows final : public platform::UpdateWindows {
public:
    explicit AdwUpdateWindows(GtkApplication* application) : application_(application) {}
    ~AdwUpdateWindows() override;
    AdwUpdateWindows(const AdwUpdateWindows&) = delete;
    AdwUpdateWindows& operator=(const AdwUpdateWindows&) = delete;

    void show(const platform::UpdateWindowContent& content,
              std::function<void(platform::UpdateChoice)> chosen) override;
    void close() override;

private:
    void makeWindow();
    void destroyWindow();
    void report(platform::UpdateChoice choice);
    static void buttonClicked(GtkButton* button, gpointer self);
    static gboolean closeRequested(GtkWindow* window, gpointer self);

    GtkApplication* application_;  // the application host outlives every window
    GObjectPtr<GtkWindow> window_;
    std::function<void(platform::UpdateChoice)> chosen_;
};

}  // namespace kestrino::gtk
