#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CompletionHandler.h"
#include "platform/Download.h"
#include "platform/Navigation.h"
#include "platform/NavigationEvents.h"

namespace kestrino::platform {

class WebView;

// Decides where navigations of the web view go, from the engine's events as they come; every
// decision is the return value.
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual NavigationAnswer decideNavigation(WebView& webView,
                                              const EngineNavigation& navigation) = 0;
    virtual NavigationResponsePolicy decideResponse(WebView& webView,
                                                    const EngineResponse& response) = 0;
    // The main frame's load failed before its response: true when that was the decision of a
    // navigation that waited for the response (no failure to show).
    virtual bool decideFailedBeforeResponse(WebView& webView, const std::string& url) = 0;
    // A trusted event of a frame, or something the view was asked to do.
    virtual void navigationReported(WebView& webView, const NavigationReport& report) = 0;
    // Loads of the main frame. A finished load is one that no failure came for.
    virtual void loadFinished(WebView& webView) = 0;
    // A load failed before or after the page was committed; NavigationFailure::cancelled when
    // stopped or replaced.
    virtual void loadFailedBeforeCommit(WebView& webView, const NavigationError& error) = 0;
    virtual void loadFailedAfterCommit(WebView& webView, const NavigationError& error) = 0;
    // The page's web process ended.
    virtual void webProcessTerminated(WebView& webView) = 0;

    // A navigation answered with the download policy, for its action or its response, became
    // this download.
    virtual void downloadStarted(WebView& webView, std::shared_ptr<Download> download) = 0;
};

// What the engine is about to do to the page when it asks whether the page may be left.
enum class PageLeaving { reload, navigation };

// What the page's file input asks of the file chooser.
struct FileChooserRequest {
    bool selectMultiple = false;
};

// The page's requests for windows and dialogs.
// What becomes of a page's request for a new window. No second web view is ever made.
enum class NewWindowAnswer {
    none,      // nothing opens here
    loadHere,  // the action's request, unchanged, loads in the asking view as a navigation of its
               // own
};

class UIDelegate {
public:
    virtual ~UIDelegate() = default;
    // The page asked for a new window (the engine's "create").
    virtual NewWindowAnswer newWindowRequested(WebView& webView,
                                               const EngineNavigation& navigation) = 0;
    // The user chose "open link" in the page's context menu; loadHere: the view loads it.
    virtual NewWindowAnswer linkChosen(WebView& webView, const std::string& url) = 0;

    // The page's own script dialogs. Each completion runs exactly once.
    virtual void scriptAlert(WebView& webView, const std::string& message,
                             CompletionHandler<> completion) = 0;
    virtual void scriptConfirm(WebView& webView, const std::string& message,
                               CompletionHandler<bool> completion) = 0;
    // The page asks to stay while the engine is about to leave it (its own navigation, or a
    // reload); the completion receives true to leave.
    virtual void scriptBeforeUnloadConfirm(WebView& webView, PageLeaving leaving,
                                           CompletionHandler<bool> completion) = 0;
    // The page's file input: the chosen files, or none when the choice was cancelled.
    virtual void runFileChooser(
        WebView& webView, const FileChooserRequest& request,
        CompletionHandler<std::optional<std::vector<std::filesystem::path>>> completion) = 0;
};

}  // namespace kestrino::platform
