// Closing the window, quitting and the page's own leaving go to the leave guard.
#include "app/KestrinoApp.h"

namespace kestrino {

platform::QuitReply KestrinoApp::quitRequested() {
    return leaveGuard->quitRequested();
}

bool KestrinoApp::closeRequested(platform::Window& closing) {
    return leaveGuard->closeRequested(closing);
}

void KestrinoApp::scriptBeforeUnloadConfirm(platform::WebView&, platform::PageLeaving leaving,
                                            platform::CompletionHandler<bool> completion) {
    leaveGuard->confirmPageLeaving(leaving, std::move(completion));
}

}  // namespace kestrino
