/*
 * Wraps one WebKitGTK view behind the platform's web view interface: calls go down to the engine,
 * and engine signals come back through static callbacks that receive the object as their data
 * pointer. Those callbacks pass events on to weakly held delegates and to a history callback. A
 * main-frame load is followed by a few flags and a timer kept here, which together decide how its
 * end is reported. Because signals and the timer hold the raw object address, the destructor has
 * to detach them before the members go.
 */
#pragma once

#include <webkit/webkit.h>

#include <functional>

#include "gtk/AppBadgeBridge.h"
#include "gtk/GObjectPtr.h"
#include "gtk/PageFileHandOver.h"
#include "gtk/WebKitPageServices.h"
#include "platform/Navigation.h"
#include "platform/NavigationDelegate.h"
#include "platform/NavigationEvents.h"
#include "platform/WebView.h"

namespace kestrino::gtk {

// The main web view on WebKitGTK.
class WebKitWebViewHost final : public platform::WebView {
public:
    // The history callback may be empty. It runs after every load event, on changes of the
    // back-forward list and when the view's address changes, so it can come several times for one
    // navigation.
    WebKitWebViewHost(WebKitNetworkSession* session,
                      const platform::WebViewConfiguration& configuration,
                      std::function<void()> historyChanged);
    ~WebKitWebViewHost() override;

    // Borrowed: the view keeps its own reference, and a container that shows the widget adds
    // another.
    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

    void setNavigationDelegate(std::weak_ptr<platform::NavigationDelegate> delegate) override;
    void setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) override;
    // The first two calls copy the weak pointer and the last one moves it away, so anything added
    // here has to come before the move.
    void setPageServicesDelegate(std::weak_ptr<platform::PageServicesDelegate> delegate) override {
        badge_->setDelegate(delegate);
        files_->setDelegate(delegate);
        services_->setDelegate(std::move(delegate));
    }
    void notificationClicked(std::uint64_t id) override { services_->notificationClicked(id); }
    void whenPageShown(std::chrono::milliseconds bound,
                       platform::CompletionHandler<> shown) override;
    void setBackForwardNavigationGesturesEnabled(bool enabled) override;
    void setBackgroundColorToWindowBackground() override;

    // Reports the navigation as the application's own before starting it, then arms the timeout.
    // The timer runs until the page commits, the load fails or another request replaces it.
    void loadRequest(const platform::URLRequest& request) override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    std::optional<std::string> url() const override;

    double pageZoom() const override;
    void setPageZoom(double factor) override;

    // An empty completion runs the script and drops its result. Otherwise the result carries
    // either an error message or success, with a boolean filled in only when the script's value is
    // a JavaScript boolean.
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;

    void print() override;
    double estimatedLoadProgress() const override;
    // The returned connection owns the handler, so the caller must keep it for as long as it wants
    // progress notices.
    std::unique_ptr<platform::NotifyConnection> connectEstimatedLoadProgressNotify(
        ProgressHandler handler) override;

private:
    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    // Chooses between the delegate's before-commit and after-commit failure by the event, and
    // clears the timeout state so that it cannot colour the next load.
    static gboolean loadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                               GError* error, gpointer self);
    static GtkWidget* createRequested(WebKitWebView* view, WebKitNavigationAction* action,
                                      gpointer self);
    static gboolean loadTimedOut(gpointer self);
    static void processTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                  gpointer self);
    static void backForwardListChanged(WebKitBackForwardList* list, WebKitBackForwardListItem*,
                                       gpointer, gpointer self);
    static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
    static void downloadStarted(WebKitNetworkSession* session, WebKitDownload* download,
                                gpointer self);
    static gboolean scriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
    static gboolean fileChooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                gpointer self);
    static void navigationReported(WebKitUserContentManager* manager, JSCValue* message,
                                   gpointer self);
    void decideAction(WebKitPolicyDecision* decision, bool newWindow);
    void decideResponse(WebKitResponsePolicyDecision* decision);
    void report(const platform::NavigationReport& report);
    void reportOwn(platform::OwnNavigationReport::Kind kind, const char* uri);
    // The user chose "open link" on a link in the page.
    void linkChosen(const char* uri);
    void applyActionPolicy(WebKitPolicyDecision* decision, platform::NavigationActionPolicy policy);
    void startLoadTimeout(std::chrono::seconds timeout);
    void stopLoadTimeout();

    // Declared first and so destroyed last: the services, badge and file objects below are built
    // on this view or its content manager.
    GObjectPtr<WebKitWebView> view_;
    std::unique_ptr<WebKitPageServices> services_;
    std::unique_ptr<AppBadgeBridge> badge_;
    std::shared_ptr<PageFileHandOver> files_;
    // Retained because the destructor still has to disconnect the download handler from it.
    GObjectPtr<WebKitNetworkSession> session_;
    std::weak_ptr<platform::NavigationDelegate> navigationDelegate_;
    std::weak_ptr<platform::UIDelegate> uiDelegate_;
    GObjectPtr<GSimpleAction> openLinkAction_;
    // 0 means no timer is armed. The timeout callback resets it before its source goes away, so
    // that stopLoadTimeout never removes a source that has already ended.
    guint loadTimeoutSource_ = 0;
    // Set just before the timeout stops the load, so that the failure signal that follows is told
    // apart from an ordinary cancellation.
    bool loadTimedOut_ = false;
    // Whether the current main-frame load already failed: WebKit reports it finished afterwards.
    bool loadFailed_ = false;
    // The main frame's response was answered with ignore or download by the application itself:
    // the engine then reports the load as interrupted, which is no connection failure.
    bool mainFrameStoppedByDecision_ = false;
    std::function<void()> historyChanged_;
    // What the latest main-frame navigation does to the page, for the engine's leave question.
    platform::PageLeaving leaving_ = platform::PageLeaving::navigation;
};

}  // namespace kestrino::gtk
