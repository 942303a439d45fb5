#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CompletionHandler.h"
#include "platform/Navigation.h"
#include "platform/URLRequest.h"

namespace kestrino::platform {

class NavigationDelegate;
class PageServicesDelegate;
class UIDelegate;

struct WebViewConfiguration {
    bool usesPersistentWebsiteData = true;  // cookies and storage survive restarts
    std::string applicationNameForUserAgent;
    bool javaScriptCanOpenWindowsAutomatically = false;
    // Origins whose pages may show desktop notifications without asking; every other origin's
    // request is refused.
    std::vector<std::string> notificationOrigins;
};

// Keeps a handler of a property's change (GObject's notify) connected for as long as it is held.
class NotifyConnection {
public:
    virtual ~NotifyConnection() = default;
};

struct ScriptResult {
    bool succeeded = false;
    std::string errorMessage;
    // The result when it is a boolean; absent for any other kind of value.
    std::optional<bool> boolean;
};

class WebView {
public:
    using ProgressHandler = std::function<void()>;
    using ScriptCompletion = std::function<void(const ScriptResult&)>;

    virtual ~WebView() = default;

    // The controller is held weakly: a callback arriving after it is gone gets the safe answer
    // (cancel a navigation, no new window).
    virtual void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) = 0;
    virtual void setUIDelegate(std::weak_ptr<UIDelegate> delegate) = 0;
    virtual void setPageServicesDelegate(std::weak_ptr<PageServicesDelegate> delegate) = 0;
    virtual void setBackForwardNavigationGesturesEnabled(bool enabled) = 0;
    // The window's own background colour is shown wherever the page leaves the view uncovered.
    virtual void setBackgroundColorToWindowBackground() = 0;

    virtual void loadRequest(const URLRequest& request) = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // The address the view shows; absent when it shows none.
    virtual std::optional<std::string> url() const = 0;

    virtual double pageZoom() const = 0;
    virtual void setPageZoom(double factor) = 0;

    // Runs a script in the page. The completion, when given, runs exactly once on the main thread.
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;

    // Tells the page that the user clicked its notification (its click event).
    virtual void notificationClicked(std::uint64_t id) = 0;
    // Runs shown once the page reads itself shown (visible and focused), which comes a little
    // after its window is; after bound whatever the page reads. It runs exactly once.
    virtual void whenPageShown(std::chrono::milliseconds bound, CompletionHandler<> shown) = 0;

    // Shows the standard print dialog for the page, attached to the window that shows it.
    virtual void print() = 0;

    // 0.0 to 1.0; reaches 1.0 when a load completes.
    virtual double estimatedLoadProgress() const = 0;
    // Calls the handler on every change of estimatedLoadProgress, on whatever thread reports it.
    virtual std::unique_ptr<NotifyConnection> connectEstimatedLoadProgressNotify(
        ProgressHandler handler) = 0;
};

}  // namespace kestrino::platform
