// The launcher icon: the page's unread count and the progress of the downloads under way.
#include "app/KestrinoApp.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

void KestrinoApp::appBadgeRequested(platform::WebView& requester, const std::string& request) {
    // Only the workspace's own top document may badge the application's icon.
    const auto address = requester.url();
    if (&requester != webView.get() || !address || !NavigationPolicy::isWorkspace(*address)) {
        return;
    }
    const auto badge = AppBadge::readRequest(request);
    if (!badge) {
        return;
    }
    appBadge = *badge;
    updateLauncherEntry();
}

void KestrinoApp::updateLauncherEntry() {
    const auto state = AppBadge::launcherState(appBadge, downloadSaving->progress());
    if (state == launcherEntryShown) {
        return;
    }
    launcherEntryShown = state;
    platform_.launcherEntry.update(state);
}

}  // namespace kestrino
