#pragma once

#include <memory>
#include <string>

#include "app/Authentication.h"
#include "app/DownloadSaving.h"
#include "app/LeaveGuard.h"
#include "navigation/NavigationGate.h"
#include "page/AppBadge.h"
#include "page/ClipboardReading.h"
#include "platform/Application.h"
#include "platform/Download.h"
#include "platform/Menu.h"
#include "platform/NavigationDelegate.h"
#include "platform/Notifications.h"
#include "platform/PageServices.h"
#include "platform/Platform.h"
#include "platform/Views.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "updater/StartupUpdateCheck.h"

namespace kestrino {

// The one controller: the application's delegate and the owner of the window, the web view and
// everything the run keeps. Saving downloads, authentication and the leave guard are parts it
// owns and wires; the platform's calls for them are forwarded. It lives on the main thread;
// asynchronous work holds it weakly.
class KestrinoApp final : public std::enable_shared_from_this<KestrinoApp>,
                          public platform::ApplicationDelegate,
                          public platform::WindowDelegate,
                          public platform::NavigationDelegate,
                          public platform::UIDelegate,
                          public platform::PageServicesDelegate,
                          public platform::NotificationsDelegate,
                          public platform::DownloadDelegate,
                          public platform::MenuActionHandler {
public:
    explicit KestrinoApp(platform::Platform& platform);
    KestrinoApp(const KestrinoApp&) = delete;
    KestrinoApp& operator=(const KestrinoApp&) = delete;

    // Application lifecycle.
    void startup() override;
    void becameActive() override;
    void activate() override;
    platform::QuitReply quitRequested() override;
    void shutdown() override;

    // The main window.
    bool closeRequested(platform::Window& closing) override;
    void windowClosed(platform::Window& closing) override;

    // Navigation decisions of the web view.
    platform::NavigationAnswer decideNavigation(
        platform::WebView& webView, const platform::EngineNavigation& navigation) override;
    platform::NavigationResponsePolicy decideResponse(
        platform::WebView& webView, const platform::EngineResponse& response) override;
    bool decideFailedBeforeResponse(platform::WebView& webView, const std::string& url) override;
    void navigationReported(platform::WebView& webView,
                            const platform::NavigationReport& report) override;
    platform::NewWindowAnswer newWindowRequested(
        platform::WebView& webView, const platform::EngineNavigation& navigation) override;
    platform::NewWindowAnswer linkChosen(platform::WebView& webView,
                                         const std::string& url) override;
    void loadFinished(platform::WebView& webView) override;
    void loadFailedBeforeCommit(platform::WebView& webView,
                                const platform::NavigationError& error) override;
    void loadFailedAfterCommit(platform::WebView& webView,
                               const platform::NavigationError& error) override;
    void webProcessTerminated(platform::WebView& webView) override;
    void downloadStarted(platform::WebView& webView,
                         std::shared_ptr<platform::Download> download) override;

    // The page's own dialogs.
    void scriptAlert(platform::WebView& webView, const std::string& message,
                     platform::CompletionHandler<> completion) override;
    void scriptConfirm(platform::WebView& webView, const std::string& message,
                       platform::CompletionHandler<bool> completion) override;
    void scriptBeforeUnloadConfirm(platform::WebView& webView, platform::PageLeaving leaving,
                                   platform::CompletionHandler<bool> completion) override;
    void runFileChooser(
        platform::WebView& webView, const platform::FileChooserRequest& parameters,
        platform::CompletionHandler<std::optional<std::vector<std::filesystem::path>>> completion)
        override;

    // The page's notifications and its requests to capture media.
    void showNotification(platform::WebView& webView,
                          const platform::PageNotification& notification) override;
    void notificationClosed(platform::WebView& webView, std::uint64_t id) override;
    void desktopNotificationActivated(const std::string& id) override;
    void decideMediaAccess(platform::WebView& webView, const platform::MediaRequest& request,
                           platform::CompletionHandler<bool> decision) override;
    void decideClipboardRead(platform::WebView& webView,
                             platform::CompletionHandler<bool> decision) override;
    void frameReceivedMessage(platform::WebView& webView) override;
    // The page's unread count, shown on the launcher icon with the downloads' progress.
    void appBadgeRequested(platform::WebView& webView, const std::string& request) override;
    // Files the user drops or pastes onto the page.
    bool acceptsUserFiles(platform::WebView& webView) override;

    // Downloads.
    void decideDestination(
        platform::Download& download, const std::optional<std::string>& suggestedFilename,
        platform::CompletionHandler<std::optional<std::filesystem::path>> completion) override;
    void downloadFinished(platform::Download& download) override;
    void downloadFailed(platform::Download& download,
                        const platform::NavigationError& error) override;

    // Menu commands.
    void showWindow();
    void reload();
    // Hands the workspace address the window shows to the default browser, for what the engine
    // cannot do; the window stays as it is.
    void openInBrowser();
    void goBack();
    void goForward();
    void zoomIn();
    void zoomOut();
    void zoomReset();
    void printPage();
    void about();
    void helpPage();
    void support();
    void privacy();
    void feedback();
    void settings();
    void toggleUpdates(bool on);
    void toggleStartAtLogin(bool on);
    // The menu commands the controller performs.
    void activateMenuCommand(platform::MenuCommand command) override;
    bool isMenuCommandEnabled(platform::MenuCommand command) const override;

private:
    // What a navigation decision hands to another program.
    void perform(const std::optional<NavigationRules::Handoff>& handoff);
    void loadWorkspaceAddress(const std::string& url);

    void buildMenubar();
    void makeWebView();
    void loadWorkspace();
    void makeWindow();
    void startUpdatesUnlessSkipped();
    void loadProgressChanged();
    // The launcher icon: the badge and the downloads under way, sent when what it shows changes.
    void updateLauncherEntry();
    bool startsAtLogin() const;

    platform::Platform& platform_;

    // The parts, made with the controller; only it holds them.
    std::shared_ptr<DownloadSaving> downloadSaving;
    std::shared_ptr<Authentication> authentication;
    std::shared_ptr<LeaveGuard> leaveGuard;

    // The controller's state, created in this order with these initial values.
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::WebView> webView;
    std::shared_ptr<platform::FailureView> failureView;
    // Who may steer the window: the navigation facts, the user's activations and the rules.
    NavigationGate navigationGate;
    // The user's presses, by frame, that tell whose request to read the clipboard is.
    ClipboardReading clipboardReading;
    std::unique_ptr<platform::Updater> updater;
    StartupUpdateCheck startupUpdateCheck;
    std::shared_ptr<platform::SettingsWindow> settingsWindow;
    std::shared_ptr<platform::ProgressIndicator> progress;
    std::unique_ptr<platform::NotifyConnection> progressObservation;
    bool applicationIsReady = false;
    // What the page's badge says and what the launcher icon was last told.
    AppBadge::Badge appBadge;
    platform::LauncherEntryState launcherEntryShown;
};

}  // namespace kestrino
