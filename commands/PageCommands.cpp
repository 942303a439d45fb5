// The page commands that act on the main web view.
#include "app/KestrinoApp.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

void KestrinoApp::reload(platform::Sender) {
    if (!webView) {
        return;
    }
    if (failureView) {
        failureView->setHidden(true);
    }
    const auto address = webView->url();
    if (address && NavigationPolicy::isWorkspace(*address)) {
        webView->reload();
        return;
    }
    webView->loadRequest(platform::URLRequest{NavigationPolicy::workspace(),
                                              platform::RequestCachePolicy::useProtocolCachePolicy,
                                              std::chrono::seconds(60)});
}

}  // namespace kestrino
