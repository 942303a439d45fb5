#include "platform/gtk/AdwAlerts.h"

#include <adwaita.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kestrino::gtk {

namespace {

struct AlertAnswer {
    std::function<void(int)> completion;
};

void alertAnswered(AdwMessageDialog*, const char* response, gpointer data) {
    // A message dialog answers exactly once, then closes; the answer is freed with it.
    std::unique_ptr<AlertAnswer> answer(static_cast<AlertAnswer*>(data));
    // Responses are named by position in the order the buttons were added.
    const int position = response ? std::atoi(response) : 0;
    if (answer->completion) {
        answer->completion(platform::Alert::firstButton + position);
    }
}

}  // namespace

void presentAlert(GtkWindow* parent, const platform::Alert& alert,
                  std::function<void(int response)> completion) {
    GtkWidget* dialog = adw_message_dialog_new(
        parent, alert.messageText.c_str(),
        alert.informativeText.empty() ? nullptr : alert.informativeText.c_str());
    std::vector<std::string> buttons = alert.buttons;
    if (buttons.empty()) {
        // An alert without buttons of its own shows one default button.
        buttons.emplace_back("OK");
    }
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), std::to_string(index).c_str(),
                                        buttons[index].c_str());
    }
    adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "0");
    const std::size_t escape = alert.escapeButton < buttons.size() ? alert.escapeButton : 0;
    adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog),
                                          std::to_string(escape).c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(alertAnswered),
                     new AlertAnswer{std::move(completion)});
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace kestrino::gtk
