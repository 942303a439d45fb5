#include "platform/gtk/GioDesktop.h"

#include <adwaita.h>
#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gtk/GObjectPtr.h"

namespace kestrino::gtk {

bool GioDesktop::openURL(const std::string& url) {
    // The handler is the user's default for the address's scheme (mimeapps.list).
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        GErrorPtr owned(error);
        return false;
    }
    return true;
}

namespace {

struct AlertAnswer {
    std::function<void(int)> completion;
};

void alertAnswered(AdwMessageDialog*, const char* response, gpointer data) {
    std::unique_ptr<AlertAnswer> answer(static_cast<AlertAnswer*>(data));
    // Responses are named by position, so the number is the button's place in the order added.
    const int position = response ? std::atoi(response) : 0;
    if (answer->completion) {
        answer->completion(platform::Alert::firstButton + position);
    }
}

}  // namespace

void GioDesktop::beginSheetAlert(const platform::Alert& alert,
                                 std::function<void(int response)> completion) {
    GtkWindow* parent = gtk_application_get_active_window(application_);
    if (!parent) {
        GList* windows = gtk_application_get_windows(application_);
        parent = windows ? GTK_WINDOW(windows->data) : nullptr;
    }
    GtkWidget* dialog =
        adw_message_dialog_new(parent, alert.messageText.c_str(), alert.informativeText.c_str());
    std::vector<std::string> buttons = alert.buttons;
    if (buttons.empty()) {
        buttons.emplace_back("OK");
    }
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        const std::string id = std::to_string(index);
        adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), id.c_str(),
                                        buttons[index].c_str());
    }
    adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "0");
    // Escape and the window's close answer like the first button, as a sheet's default does.
    adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "0");
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The answer is freed with the response; a dialog closes with exactly one response.
    g_signal_connect(dialog, "response", G_CALLBACK(alertAnswered),
                     new AlertAnswer{std::move(completion)});
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace kestrino::gtk
