// The page commands that act on the main web view.
#include "app/KestrinoApp.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

// Runs only once confirmLeaving reports that the user agrees to leave. The callback holds a weak
// pointer and checks webView again, because the app or its view may be gone by the time the answer
// comes.
void KestrinoApp::reload(platform::Sender) {
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    confirmLeaving("再読み込み", [weakSelf](bool leave) {
        auto self = weakSelf.lock();
        if (!leave || !self || !self->webView) {
            return;
        }
        if (self->failureView) {
            self->failureView->setHidden(true);
        }
        const auto address = self->webView->url();
        // A page outside the workspace, or a view with no address yet, is not reloaded: the
        // workspace is requested afresh, with a 60-second timeout.
        if (address && NavigationPolicy::isWorkspace(*address)) {
            self->webView->reload();
            return;
        }
        self->webView->loadRequest(platform::URLRequest{
            NavigationPolicy::workspace(), platform::RequestCachePolicy::useProtocolCachePolicy,
            std::chrono::seconds(60)});
    });
}

}  // namespace kestrino

namespace kestrino {

namespace {

constexpr double zoomStep = 0.1;
constexpr double largestZoom = 2.0;
constexpr double smallestZoom = 0.7;

}  // namespace

void KestrinoApp::goBack(platform::Sender) {
    if (webView) {
        webView->goBack();
    }
}

void KestrinoApp::goForward(platform::Sender) {
    if (webView) {
        webView->goForward();
    }
}

void KestrinoApp::zoomIn(platform::Sender) {
    if (!webView) {
        return;
    }
    // Set as computed: steps accumulate the representation error of 0.1; only the bound is exact.
    const double next = webView->pageZoom() + zoomStep;
    // From 1.95 the step gives 2.05, which is cut to 2.0; at 2.0 a further step changes nothing.
    webView->setPageZoom(next < largestZoom ? next : largestZoom);
}

void KestrinoApp::zoomOut(platform::Sender) {
    if (!webView) {
        return;
    }
    const double next = webView->pageZoom() - zoomStep;
    // The same at the lower end: from 0.75 the step gives 0.65, which is raised to 0.7.
    webView->setPageZoom(next > smallestZoom ? next : smallestZoom);
}

void KestrinoApp::zoomReset(platform::Sender) {
    if (webView) {
        webView->setPageZoom(1.0);
    }
}

void KestrinoApp::printPage(platform::Sender) {
    if (webView && window) {
        webView->print(*window);
    }
}

// Only back and forward depend on the view's history. Other actions stay enabled even without a
// web view, so each command has to test for it itself.
bool KestrinoApp::validateMenuItem(const std::string& action) const {
    if (action.empty()) {
        return true;
    }
    if (action == "goBack:") {
        return webView && webView->canGoBack();
    }
    if (action == "goForward:") {
        return webView && webView->canGoForward();
    }
    return true;
}

}  // namespace kestrino
