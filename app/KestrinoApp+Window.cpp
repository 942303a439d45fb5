// Building the main window with its web view, progress bar and failure view, and following the
// load progress.
#include <string>

#include "app/AppTexts.h"
#include "app/KestrinoApp.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "page/UserAgent.h"

namespace kestrino {

namespace {

// The settings group of the main window's size, kept from earlier versions.
constexpr std::string_view savedSizeKey = "KestrinoMainWindow";

}  // namespace

void KestrinoApp::makeWebView() {
    platform::WebViewConfiguration configuration;
    configuration.usesPersistentWebsiteData = true;
    configuration.applicationNameForUserAgent = userAgentApplicationName(build::version);
    configuration.javaScriptCanOpenWindowsAutomatically = false;
    // The user installed this application for the service: its pages notify as a native
    // application does, under the desktop's own switch for it. Frames of other sites may not.
    configuration.notificationOrigins = {NavigationPolicy::origin()};

    webView = platform_.toolkit.makeWebView(configuration);
    webView->setNavigationDelegate(weak_from_this());
    webView->setUIDelegate(weak_from_this());
    webView->setPageServicesDelegate(weak_from_this());
    platform_.notifications.setDelegate(weak_from_this());
    // Off: with swipe navigation on, the engine keeps a snapshot of the whole view for every
    // history entry it leaves, in this process, same-document entries included. A workspace page
    // adds one on every channel it shows, so a day's use would hold hundreds of megabytes of
    // pictures. Back and forward stay on the menu and keys.
    webView->setAllowsBackForwardNavigationGestures(false);
    webView->setUnderPageBackgroundToWindowBackground();
}

void KestrinoApp::makeWindow() {
    platform::WindowSpec spec;
    spec.contentRect = platform::Rect{0, 0, platform::Size{1180, 800}};
    window = platform_.toolkit.makeWindow(spec);
    window->setTitle("Kestrino");
    window->setTitlebarAppearsTransparent(true);
    window->setReleasedWhenClosed(false);
    window->setDelegate(weak_from_this());
    window->setMinSize(platform::Size{640, 480});

    window->saveSizeUnder(std::string(savedSizeKey));
    window->restoreSavedSize(std::string(savedSizeKey));

    progress = platform_.toolkit.makeProgressIndicator(platform::ProgressIndicatorSpec{});
    progress->setValue(0.0);
    progress->setHidden(false);

    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    std::shared_ptr<platform::WebView> observedWebView = webView;
    progressObservation = webView->observeEstimatedProgress([weakSelf, observedWebView] {
        if (auto self = weakSelf.lock()) {
            self->progressDidChange(observedWebView);
        }
    });

    platform::FailureViewSpec failure;
    failure.title = AppTexts::failureTitle;
    failure.titleFontSize = 20;
    failure.message = AppTexts::failureMessage;
    failure.buttonTitle = AppTexts::reconnect;
    failure.stackSpacing = 16;
    failure.stackMargin = 48;
    failure.buttonAction = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->reload(nullptr);
        }
    };
    failureView = platform_.toolkit.makeFailureView(failure);

    window->setContent(*webView, *progress, *failureView);
    failureView->setHidden(true);
}

void KestrinoApp::progressDidChange(const std::shared_ptr<platform::WebView>& observedWebView) {
    // The change may be reported on any thread: touch no view here, and read the progress afresh
    // when the task runs rather than trusting the value of the change.
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    platform_.mainQueue.post([weakSelf, observedWebView] {
        if (auto self = weakSelf.lock()) {
            self->progress->setValue(observedWebView->estimatedProgress());
        }
        if (auto self = weakSelf.lock()) {
            self->progress->setHidden(observedWebView->estimatedProgress() >= 1.0);
        }
    });
}

}  // namespace kestrino
