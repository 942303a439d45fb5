// What happens once the main window has closed and once the application quits.
#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::windowClosed(platform::Window& closing) {
    if (&closing != window.get()) {
        return;
    }
    authentication->cancelAndRestoreLogin();
}

void KestrinoApp::shutdown() {
    authentication->cancel();
    downloadSaving->cancelAll();
}

}  // namespace kestrino
