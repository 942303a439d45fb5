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
    webView->setBackForwardNavigationGesturesEnabled(false);
    webView->setBackgroundColorToWindowBackground();
}

void KestrinoApp::makeWindow() {
    platform::WindowSpec spec;
    spec.defaultSize = platform::Size{1180, 800};
    window = platform_.toolkit.makeWindow(spec);
    window->setTitle("Kestrino");
    window->setHeaderBarFlat(true);
    window->setDelegate(weak_from_this());
    window->setMinSize(platform::Size{640, 480});

    window->saveSizeUnder(std::string(savedSizeKey));
    window->restoreSavedSize(std::string(savedSizeKey));

    progress = platform_.toolkit.makeProgressIndicator();
    progress->setValue(0.0);
    progress->setHidden(false);

    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    progressObservation = webView->connectEstimatedLoadProgressNotify([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->loadProgressChanged();
        }
    });

    platform::FailureViewSpec failure;
    failure.title = AppTexts::failureTitle;
    failure.message = AppTexts::failureMessage;
    failure.buttonTitle = AppTexts::reconnect;
    failure.buttonAction = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->reload();
        }
    };
    failureView = platform_.toolkit.makeFailureView(failure);

    window->setContent(*webView, *progress, *failureView);
    failureView->setHidden(true);
}

void KestrinoApp::loadProgressChanged() {
    // Reported on the main thread, as the engine's property changes.
    const double done = webView->estimatedLoadProgress();
    progress->setValue(done);
    progress->setHidden(done >= 1.0);
}

}  // namespace kestrino
