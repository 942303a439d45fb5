// The page commands that act on the main web view.
#include "app/KestrinoApp.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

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
