/*
 * Turns a platform alert into a toolkit message dialog and translates the position it reports back
 * into the caller's answer.
 */
#include "gtk/AdwAlerts.h"

#include <utility>

#include "desktop/AlertResponses.h"
#include "gtk/ToolkitCompat.h"

namespace kestrino::gtk {

void presentAlert(GtkWindow* parent, const platform::Alert& alert,
                  std::function<void(platform::AlertAnswer answer)> completion) {
    const desktop::AlertResponses responses = desktop::alertResponses(alert);
    compat::MessageDialog dialog;
    dialog.heading = alert.heading;
    dialog.body = alert.body;
    // Passed on in the order given: alertAnswer gets only a position, so reordering here could
    // change a button's meaning.
    dialog.responses = responses.labels;
    dialog.defaultResponse = responses.defaultResponse;
    dialog.closeResponse = responses.closeResponse;
    compat::presentMessageDialog(parent, dialog,
                                 [completion = std::move(completion)](std::size_t position) {
                                     // Calling an empty std::function throws, so a caller may pass
                                     // none.
                                     if (completion) {
                                         completion(desktop::alertAnswer(position));
                                     }
                                 });
}

}  // namespace kestrino::gtk
