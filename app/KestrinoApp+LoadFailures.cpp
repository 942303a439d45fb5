// The failure view over the web view when a load fails or the page's process dies.
#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::loadFinished(platform::WebView&) {
    failureView->setHidden(true);
    progress->setHidden(true);
}

void KestrinoApp::loadFailedBeforeCommit(platform::WebView&,
                                         const platform::NavigationError& error) {
    // A load that was stopped or replaced is not a failure.
    if (error.failure == platform::NavigationFailure::cancelled) {
        return;
    }
    failureView->setHidden(false);
    progress->setHidden(true);
}

void KestrinoApp::loadFailedAfterCommit(platform::WebView&,
                                        const platform::NavigationError& error) {
    if (error.failure == platform::NavigationFailure::cancelled) {
        return;
    }
    failureView->setHidden(false);
}

void KestrinoApp::webProcessTerminated(platform::WebView&) {
    // Nothing is reloaded: the user reconnects.
    failureView->setHidden(false);
}

}  // namespace kestrino
