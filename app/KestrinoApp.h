#pragma once

#include <map>
#include <memory>

#include "commands/StartupUpdateCheck.h"
#include "downloads/DownloadDestination.h"
#include "navigation/AuthenticationFlow.h"
#include "platform/Application.h"
#include "platform/Download.h"
#include "platform/NavigationDelegate.h"
#include "platform/Platform.h"
#include "platform/Sender.h"
#include "platform/SignInSession.h"
#include "platform/Views.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace kestrino {

// The one controller: the application's delegate and the owner of the window, the web view and
// everything the run keeps. It lives on the main thread; asynchronous work holds it weakly.
class KestrinoApp final : public std::enable_shared_from_this<KestrinoApp>,
                          public platform::ApplicationDelegate,
                          public platform::NavigationDelegate,
                          public platform::UIDelegate {
  public:
    explicit KestrinoApp(platform::Platform& platform);
    KestrinoApp(const KestrinoApp&) = delete;
    KestrinoApp& operator=(const KestrinoApp&) = delete;

    // Application lifecycle.
    void applicationDidFinishLaunching() override;
    void applicationDidBecomeActive() override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;

    // Navigation decisions of the web view.
    void decidePolicyForNavigationAction(
        platform::WebView& webView, const platform::NavigationAction& action,
        platform::CompletionHandler<platform::NavigationActionPolicy> decisionHandler) override;
    void decidePolicyForNavigationResponse(
        platform::WebView& webView, const platform::NavigationResponse& response,
        platform::CompletionHandler<platform::NavigationResponsePolicy> decisionHandler) override;
    void createWebView(platform::WebView& webView,
                       const platform::NavigationAction& action) override;

    // Menu commands.
    void showWindow(platform::Sender sender);
    void reload(platform::Sender sender);

  private:
    // Sign-in in the user's browser.
    void beginAuthentication(const std::string& url);
    void cancelAuthentication();
    void restoreLoginAfterCancellation();
    void authenticationDidComplete(const AuthenticationFlow::Attempt& attempt,
                                   const std::optional<std::string>& callbackURL);
    void loadWorkspaceAddress(const std::string& url);

    void buildMainMenu();
    void makeWindow();
    void startUpdatesUnlessSkipped();
    void bringWindowToFront();
    void progressDidChange(const std::shared_ptr<platform::WebView>& observedWebView);

    platform::Platform& platform_;

    // The controller's state, created in this order with these initial values.
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::WebView> webView;
    std::shared_ptr<platform::FailureView> failureView;
    std::unique_ptr<platform::SignInSession> authSession;
    AuthenticationFlow authenticationFlow;
    std::unique_ptr<platform::UpdaterController> updater;
    StartupUpdateCheck startupUpdateCheck;
    // Keyed by the download object's identity, never by address or name.
    std::map<const platform::Download*, std::shared_ptr<platform::Download>> downloads;
    std::map<const platform::Download*, DownloadDestination> downloadDestinations;
    std::shared_ptr<platform::Window> settingsWindow;
    std::shared_ptr<platform::ProgressIndicator> progress;
    std::unique_ptr<platform::ObservationToken> progressObservation;
    bool applicationIsReady = false;
};

}  // namespace kestrino
