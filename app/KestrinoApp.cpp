#include "app/KestrinoApp.h"

#include <algorithm>
#include <string>

#include "commands/LoginStartEntry.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

namespace {

constexpr std::string_view skipUpdatesArgument = "--skip-updates";
constexpr std::string_view updateCheckFailedLogLine =
    "Kestrino could not start its automatic update check.";
// Long enough for the window and the first load to be under way: the clean-up of earlier runs
// touches folders that may be slow to answer, and never holds up the first page.
constexpr auto earlierDownloadsCleanupDelay = std::chrono::seconds(3);

}  // namespace

KestrinoApp::KestrinoApp(platform::Platform& platform)
    : platform_(platform),
      temporaryDownloads(platform.downloadFiles.temporaryFilesRecord,
                         platform.downloadFiles.engineScratchSuffixes) {}

void KestrinoApp::applicationDidFinishLaunching() {
    // The page is asked for first: the engine starts its web process and sends the request while
    // the menu and the window are built and shown. Nothing of it reaches the page or the user
    // sooner: the engine reports the load only from the event loop, which runs once this whole
    // sequence has returned, so the window is on screen before the page can answer, and the
    // page sees a shown window from its first script on.
    makeWebView();
    loadWorkspace();
    // Made before the menu, whose update item goes to it; started only further down.
    updater = platform_.updaters.makeUpdater();
    buildMainMenu();
    makeWindow();
    applicationIsReady = true;
    startUpdatesUnlessSkipped();
    // Started at login: the page runs (its notifications and badge reach the desktop) in a window
    // that stays hidden until the user opens the application, a reopen.
    if (!LoginStartEntry::startsHidden(platform_.application.arguments())) {
        window->present();
        platform_.application.bringToFront();
    }
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    platform_.mainQueue.postAfter(earlierDownloadsCleanupDelay, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->temporaryDownloads.removeEarlierRunsFiles();
        }
    });
}

void KestrinoApp::loadWorkspace() {
    webView->loadRequest(
        platform::URLRequest{NavigationPolicy::workspace(), std::chrono::seconds(60)});
}

void KestrinoApp::startUpdatesUnlessSkipped() {
    const auto arguments = platform_.application.arguments();
    // A whole, case-sensitive argument: "--skip-updates=1" or "--Skip-Updates" do not count.
    if (std::find(arguments.begin(), arguments.end(), skipUpdatesArgument) != arguments.end()) {
        return;
    }
    if (startupUpdateCheck.start(*updater)) {
        // The error's own text stays out of the log.
        platform_.log.write(updateCheckFailedLogLine);
    }
}

void KestrinoApp::applicationDidBecomeActive() {
    if (!webView) {
        return;
    }
    const auto address = webView->url();
    const auto script = NavigationPolicy::nativeResumeScript(
        address ? std::optional<std::string_view>(*address) : std::nullopt, applicationIsReady);
    if (script) {
        webView->evaluateJavaScript(*script, nullptr);
    }
}

void KestrinoApp::showWindow(platform::Sender) {
    bringWindowToFront();
}

bool KestrinoApp::applicationShouldHandleReopen(bool) {
    bringWindowToFront();
    return true;
}

void KestrinoApp::bringWindowToFront() {
    if (window) {
        window->present();
    }
    platform_.application.bringToFront();
}

}  // namespace kestrino
