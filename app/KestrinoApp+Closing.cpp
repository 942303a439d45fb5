// What happens once the main window has closed and once the application quits.
#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::windowWillClose(platform::Window& closing) {
    if (&closing != window.get()) {
        return;
    }
    const bool authenticationWasRunning = static_cast<bool>(authSession);
    cancelAuthentication();
    if (authenticationWasRunning) {
        restoreLoginAfterCancellation();
    }
}

bool KestrinoApp::applicationShouldTerminateAfterLastWindowClosed() {
    return false;
}

void KestrinoApp::applicationWillTerminate() {
    cancelAuthentication();
    for (const auto& [identity, download] : downloads) {
        download->cancel();
    }
    for (const auto& [identity, destination] : downloadDestinations) {
        discard(destination);
    }
}

}  // namespace kestrino
