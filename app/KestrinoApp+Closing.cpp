// What happens once the main window has closed and once the application quits.
#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::windowWillClose(platform::Window& closing) {
    if (&closing != window.get()) {
        return;
    }
    authentication->cancelAndRestoreLogin();
}

bool KestrinoApp::applicationShouldTerminateAfterLastWindowClosed() {
    return false;
}

void KestrinoApp::applicationWillTerminate() {
    authentication->cancel();
    downloadSaving->cancelAll();
}

}  // namespace kestrino
