/*
 * Turns a platform alert into a message dialog on the given parent window and reports the chosen
 * button through the completion, which may be empty.
 */
#include "platform/gtk/AdwAlerts.h"

#include <string>
#include <utility>

#include "platform/gtk/ToolkitCompat.h"

namespace kestrino::gtk {

void presentAlert(GtkWindow* parent, const platform::Alert& alert,
                  std::function<void(int response)> completion) {
    compat::MessageDialog dialog;
    dialog.heading = alert.messageText;
    dialog.body = alert.informativeText;
    dialog.responses = alert.buttons;
    if (dialog.responses.empty()) {
        // An alert without buttons of its own shows one default button.
        dialog.responses.emplace_back("OK");
    }
    compat::presentMessageDialog(
        parent, dialog, [completion = std::move(completion)](std::size_t position) {
            if (completion) {
                // Positions count from zero in the order of alert.buttons, so the second button
                // answers firstButton + 1.
                completion(platform::Alert::firstButton + static_cast<int>(position));
            }
        });
}

}  // namespace kestrino::gtk
