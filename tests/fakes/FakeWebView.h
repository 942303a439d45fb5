/*
 * Stands in for the platform's web view in tests, without an engine behind it. Calls that act on
 * the view write a journal entry, and setters also keep their argument in a public field; the
 * getters answer from such fields without an entry. Completions for scripts and page-shown waits
 * are queued until the test releases them, oldest first, with answerScript and reportPageShown.
 * Progress is pushed by the test through reportProgress, which reaches the handlers whose
 * connection objects are still alive.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/NavigationDelegate.h"
#include "platform/PageServices.h"
#include "platform/Toolkit.h"

namespace kestrino::testing {

struct ScriptCall {
    std::string script;
    bool hasCompletion = false;
};

class FakeWebView final : public platform::WebView {
public:
    FakeWebView(Journal& journal, platform::WebViewConfiguration madeWith)
        : configuration(std::move(madeWith)), journal_(journal) {}

    // Delegates are held weakly, so the test or the code under test must keep them alive.
    void setNavigationDelegate(std::weak_ptr<platform::NavigationDelegate> delegate) override {
        journal_.record("webView.setNavigationDelegate");
        navigationDelegate = std::move(delegate);
    }
    void setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) override {
        journal_.record("webView.setUIDelegate");
        uiDelegate = std::move(delegate);
    }
    void setPageServicesDelegate(std::weak_ptr<platform::PageServicesDelegate> delegate) override {
        journal_.record("webView.setPageServicesDelegate");
        pageServicesDelegate = std::move(delegate);
    }
    void setBackForwardNavigationGesturesEnabled(bool enabled) override {
        journal_.record(std::string("webView.setBackForwardNavigationGesturesEnabled ") +
                        (enabled ? "true" : "false"));
        backForwardGesturesEnabled = enabled;
    }
    void setBackgroundColorToWindowBackground() override {
        journal_.record("webView.setBackgroundColorToWindowBackground");
        backgroundIsWindowBackground = true;
    }

    void loadRequest(const platform::URLRequest& request) override {
        journal_.record("webView.loadRequest " + request.url);
        // Checked before the push below, so only the first load decides the flag. A delegate that
        // was never set and one already destroyed both count as expired. The page services
        // delegate is not part of the check.
        if (loads.empty()) {
            delegatesSetAtFirstLoad = !navigationDelegate.expired() && !uiDelegate.expired();
        }
        loads.push_back(request);
    }
    // Reloading and moving through history only leave an entry: currentURL, backAvailable and
    // forwardAvailable stay as the test set them.
    void reload() override { journal_.record("webView.reload"); }
    void goBack() override { journal_.record("webView.goBack"); }
    void goForward() override { journal_.record("webView.goForward"); }
    bool canGoBack() const override { return backAvailable; }
    bool canGoForward() const override { return forwardAvailable; }
    std::optional<std::string> url() const override { return currentURL; }
    double pageZoom() const override { return zoom; }
    void setPageZoom(double factor) override {
        // Journal::number keeps the entry short and exact: a factor of 1.25 is written as 1.25,
        // and 1.0 as 1.
        journal_.record("webView.setPageZoom " + Journal::number(factor));
        zoom = factor;
    }

    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
        journal_.record("webView.evaluateJavaScript");
        // The flag is taken before the completion is moved away below. Scripts without a
        // completion are listed here but never queued, so answerScript skips past them: after one
        // script without and one with a completion, the first answer goes to the second script.
        scripts.push_back(ScriptCall{script, static_cast<bool>(completion)});
        if (completion) {
            scriptCompletions.push_back(std::move(completion));
        }
    }
    // Answers the oldest script that waits for its result.
    void answerScript(const platform::ScriptResult& result) {
        if (scriptCompletions.empty()) {
            ADD_FAILURE() << "no script waits for an answer";
            return;
        }
        // Taken out of the queue before it runs, since the completion may evaluate another script
        // and so grow the vector it came from.
        auto completion = std::move(scriptCompletions.front());
        scriptCompletions.erase(scriptCompletions.begin());
        completion(result);
    }
    std::vector<ScriptCompletion> scriptCompletions;

    void print() override { journal_.record("webView.print"); }
    void notificationClicked(std::uint64_t id) override {
        journal_.record("webView.notificationClicked " + std::to_string(id));
    }
    void whenPageShown(std::chrono::milliseconds bound,
                       platform::CompletionHandler<> shown) override {
        // The bound is only written to the journal; no timer runs here, so a wait ends only when
        // the test calls reportPageShown.
        journal_.record("webView.whenPageShown " + std::to_string(bound.count()) + " ms");
        shownWaits.push_back(std::move(shown));
    }
    // The page reads itself shown: runs the oldest wait.
    void reportPageShown() {
        if (shownWaits.empty()) {
            ADD_FAILURE() << "nothing waits for the page to be shown";
            return;
        }
        // Removed before the call, so a handler that waits again joins the end of the queue and is
        // not run by this report.
        auto shown = std::move(shownWaits.front());
        shownWaits.erase(shownWaits.begin());
        shown();
    }
    std::vector<platform::CompletionHandler<>> shownWaits;

    double estimatedLoadProgress() const override {
        // Counts reads instead of journaling them, so a test can check how often progress is
        // polled without extra entries in the journal.
        ++progressReads;
        return progress;
    }
    std::unique_ptr<platform::NotifyConnection> connectEstimatedLoadProgressNotify(
        ProgressHandler handler) override;

    // Reports a change of estimatedLoadProgress as the engine would, to every live connection.
    void reportProgress(double value);
    std::size_t liveConnections() const;

    const platform::WebViewConfiguration configuration;
    std::weak_ptr<platform::NavigationDelegate> navigationDelegate;
    std::weak_ptr<platform::UIDelegate> uiDelegate;
    std::weak_ptr<platform::PageServicesDelegate> pageServicesDelegate;
    // Empty until the setter is called, which tells "never set" apart from "set to false".
    std::optional<bool> backForwardGesturesEnabled;
    bool backgroundIsWindowBackground = false;
    std::vector<platform::URLRequest> loads;
    bool delegatesSetAtFirstLoad = false;
    std::vector<ScriptCall> scripts;
    std::optional<std::string> currentURL;
    bool backAvailable = false;
    bool forwardAvailable = false;
    double zoom = 1.0;
    double progress = 0.0;
    mutable int progressReads = 0;

private:
    friend class FakeNotifyConnection;
    Journal& journal_;
    // Shared so that connections can hold it weakly and notice when the web view is gone.
    std::shared_ptr<std::map<int, ProgressHandler>> handlers_ =
        std::make_shared<std::map<int, ProgressHandler>>();
    // Ids only grow and are not reused, so the ordered map calls handlers in the order they
    // connected.
    int nextHandler_ = 0;
};

}  // namespace kestrino::testing
