// The launcher icon: the page's unread count and the progress of the downloads under way.
#include <chrono>
#include <vector>

#include "app/KestrinoApp.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

namespace {

// Often enough for a bar that moves, rarely enough that a long transfer costs nothing.
constexpr auto downloadProgressInterval = std::chrono::seconds(1);

}  // namespace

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
    std::vector<double> downloadProgress;
    for (const auto& [identity, destination] : downloadDestinations) {
        const auto download = downloads.find(identity);
        if (download != downloads.end()) {
            downloadProgress.push_back(download->second->fractionCompleted());
        }
    }
    const auto state = AppBadge::launcherState(appBadge, downloadProgress);
    if (state == launcherEntryShown) {
        return;
    }
    launcherEntryShown = state;
    platform_.launcherEntry.update(state);
}

void KestrinoApp::followDownloadProgress() {
    updateLauncherEntry();
    if (downloadProgressFollowed) {
        return;
    }
    downloadProgressFollowed = true;
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    platform_.mainQueue.postAfter(downloadProgressInterval, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->downloadProgressFollowed = false;
            if (!self->downloadDestinations.empty()) {
                self->followDownloadProgress();
            }
        }
    });
}

}  // namespace kestrino
