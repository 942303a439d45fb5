// The page commands that act on the main web view.
#include "app/AppTexts.h"
#include "app/KestrinoApp.h"
#include "commands/PageZoom.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

// Also the action of the failure view's button. Everything that changes the view waits in the
// callback for the leave guard's answer, so declining leaves both the page and the failure view as
// they were.
void KestrinoApp::reload() {
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    leaveGuard->confirmLeaving(AppTexts::leaveByReloading, [weakSelf](bool leave) {
        // The answer may come after the controller or its web view is gone, so both are checked
        // before use; the lock also keeps the controller alive until the callback ends.
        auto self = weakSelf.lock();
        if (!leave || !self || !self->webView) {
            return;
        }
        if (self->failureView) {
            self->failureView->setHidden(true);
        }
        const auto address = self->webView->url();
        // Reloading in place keeps the user on the workspace page shown. With no address, or one
        // outside the workspace, a reload would not lead back there, so the workspace's start
        // address is loaded instead.
        if (address && NavigationPolicy::isWorkspace(*address)) {
            self->webView->reload();
            return;
        }
        self->webView->loadRequest(platform::URLRequest{NavigationPolicy::workspace()});
    });
}

void KestrinoApp::openInBrowser() {
    // This check also guards the double dereference below: for this command, true means that the
    // web view exists and has an address. Loosening the rule in isMenuCommandEnabled would break
    // that.
    if (!isMenuCommandEnabled(platform::MenuCommand::openInBrowser)) {
        return;
    }
    platform_.desktop.openURL(*webView->url());
}

void KestrinoApp::goBack() {
    if (webView) {
        webView->goBack();
    }
}

void KestrinoApp::goForward() {
    if (webView) {
        webView->goForward();
    }
}

void KestrinoApp::zoomIn() {
    if (!webView) {
        return;
    }
    webView->setPageZoom(PageZoom::zoomedIn(webView->pageZoom()));
}

void KestrinoApp::zoomOut() {
    if (!webView) {
        return;
    }
    webView->setPageZoom(PageZoom::zoomedOut(webView->pageZoom()));
}

void KestrinoApp::zoomReset() {
    if (webView) {
        webView->setPageZoom(PageZoom::actualSize);
    }
}

void KestrinoApp::printPage() {
    if (webView && window) {
        webView->print();
    }
}

bool KestrinoApp::isMenuCommandEnabled(platform::MenuCommand command) const {
    if (command == platform::MenuCommand::goBack) {
        return webView && webView->canGoBack();
    }
    if (command == platform::MenuCommand::goForward) {
        return webView && webView->canGoForward();
    }
    if (command == platform::MenuCommand::openInBrowser) {
        // Only the service's own addresses: anything else the window may show (a blob or
        // blank document) means nothing in a browser.
        const auto address = webView ? webView->url() : std::nullopt;
        return address && NavigationPolicy::isWorkspace(*address);
    }
    // Commands without a rule above count as enabled even before the web view exists, which is why
    // methods such as zoomIn and printPage test their pointers themselves.
    return true;
}

}  // namespace kestrino
