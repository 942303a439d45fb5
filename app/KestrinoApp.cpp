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

}  // namespace

// The parts' hooks reach this controller directly: only it holds the parts, so none outlives it.
KestrinoApp::KestrinoApp(platform::Platform& platform)
    : platform_(platform),
      downloadSaving(std::make_shared<DownloadSaving>(
          platform.mainQueue, platform.desktop, platform.downloadFiles,
          DownloadSaving::Hooks{
              .window = [this]() -> platform::Window& { return *window; },
              .progressChanged = [this] { updateLauncherEntry(); },
          })),
      authentication(std::make_shared<Authentication>(
          platform.authenticationSessions,
          Authentication::Hooks{
              .load = [this](const std::string& url) { loadWorkspaceAddress(url); },
              .presentWindow = [this] { showWindow(); },
              .alert =
                  [this](const platform::Alert& alert) {
                      window->showAlert(alert, [](platform::AlertAnswer) {});
                  },
          })),
      leaveGuard(std::make_shared<LeaveGuard>(
          platform.application, platform.mainQueue,
          LeaveGuard::Hooks{
              .window = [this] { return window; },
              .webView = [this] { return webView; },
              .downloadsRunning = [this] { return downloadSaving->anyRunning(); },
              .applicationIsReady = [this] { return applicationIsReady; },
          })) {}

void KestrinoApp::startup() {
    // The page is asked for first: the engine starts its web process and sends the request while
    // the menu and the window are built and shown. Nothing of it reaches the page or the user
    // sooner: the engine reports the load only from the event loop, which runs once this whole
    // sequence has returned, so the window is on screen before the page can answer, and the
    // page sees a shown window from its first script on.
    makeWebView();
    loadWorkspace();
    // Made before the menu, whose update item goes to it; started only further down.
    updater = platform_.updaters.makeUpdater();
    buildMenubar();
    makeWindow();
    applicationIsReady = true;
    startUpdatesUnlessSkipped();
    // Started at login: the page runs (its notifications and badge reach the desktop) in a window
    // that stays hidden until the user opens the application, a reopen. The window is sized
    // all the same, so the page loads at the size it is shown at and the reopen need not lay it
    // out again.
    if (LoginStartEntry::startsHidden(platform_.application.arguments())) {
        window->prepareOffScreen();
    } else {
        window->present();
    }
    downloadSaving->removeEarlierRunsFilesSoon();
}

void KestrinoApp::loadWorkspace() {
    webView->loadRequest(platform::URLRequest{NavigationPolicy::workspace()});
}

void KestrinoApp::loadWorkspaceAddress(const std::string& url) {
    if (!webView) {
        return;
    }
    webView->loadRequest(platform::URLRequest{url});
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

void KestrinoApp::becameActive() {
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

void KestrinoApp::showWindow() {
    if (window) {
        window->present();
    }
}

void KestrinoApp::activate() {
    showWindow();
}

}  // namespace kestrino
