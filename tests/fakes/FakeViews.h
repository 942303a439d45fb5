/*
 * Replaces the window toolkit with in-memory objects that write calls to a shared journal and keep
 * the resulting state in public fields for a test to read or preset. The toolkit builds the views
 * and keeps a typed pointer to the latest of each kind, while its caller gets the interface.
 * Script results and sheet answers wait in queues until the test calls answerScript or one of the
 * window's answer methods, which serve the oldest entry first. The journal is held by reference
 * and must outlive these objects.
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

// One evaluateJavaScript call as a test sees it; the completion itself is kept apart in
// scriptCompletions, and the flag tells whether there was one.
struct ScriptCall {
    std::string script;
    bool hasCompletion = false;
};

class FakeWebView final : public platform::WebView {
public:
    FakeWebView(Journal& journal, platform::WebViewConfiguration madeWith)
        : configuration(std::move(madeWith)), journal_(journal) {}

    void setNavigationDelegate(std::weak_ptr<platform::NavigationDelegate> delegate) override {
        journal_.record("webView.setNavigationDelegate");
        // Held weakly, so the view doesn't keep its delegate alive; once the owner lets go, the
        // pointer expires and counts as unset in the first-load check.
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
    void setAllowsBackForwardNavigationGestures(bool allowed) override {
        journal_.record(std::string("webView.setAllowsBackForwardNavigationGestures ") +
                        (allowed ? "true" : "false"));
        allowsBackForwardGestures = allowed;
    }
    void setUnderPageBackgroundToWindowBackground() override {
        journal_.record("webView.setUnderPageBackgroundToWindowBackground");
        underPageIsWindowBackground = true;
    }

    void loadRequest(const platform::URLRequest& request) override {
        journal_.record("webView.loadRequest " + request.url);
        // Must come before the push_back below, which ends the empty state. The flag is a snapshot
        // of that moment: delegates set later don't turn it true. The page services delegate isn't
        // part of the check.
        if (loads.empty()) {
            delegatesSetAtFirstLoad = !navigationDelegate.expired() && !uiDelegate.expired();
        }
        loads.push_back(request);
    }
    void loadActionRequest(const platform::NavigationAction& action) override {
        // Goes to the journal alone and leaves loads untouched, so it neither counts as a first
        // load nor shows up among the plain requests. An action without a URL is written as
        // "(none)".
        journal_.record("webView.loadActionRequest " + action.requestURL.value_or("(none)"));
    }
    void reload() override { journal_.record("webView.reload"); }
    void goBack() override { journal_.record("webView.goBack"); }
    void goForward() override { journal_.record("webView.goForward"); }
    // Both availability flags are set by the test; goBack and goForward don't change them or
    // currentURL.
    bool canGoBack() const override { return backAvailable; }
    bool canGoForward() const override { return forwardAvailable; }
    std::optional<std::string> url() const override { return currentURL; }
    double pageZoom() const override { return zoom; }
    void setPageZoom(double factor) override {
        journal_.record("webView.setPageZoom " + Journal::number(factor));
        zoom = factor;
    }

    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
        journal_.record("webView.evaluateJavaScript");
        // The completion is tested here, before the move below, because a moved-from one no longer
        // tells whether the caller passed any.
        scripts.push_back(ScriptCall{script, static_cast<bool>(completion)});
        if (completion) {
            // Calls without a completion leave no entry here, so positions in the two lists can
            // differ: after three scripts of which the second passed none, scriptCompletions[1]
            // belongs to scripts[2].
            scriptCompletions.push_back(std::move(completion));
        }
    }
    // Answers the oldest script that waits for its result.
    void answerScript(const platform::ScriptResult& result) {
        if (scriptCompletions.empty()) {
            ADD_FAILURE() << "no script waits for an answer";
            return;
        }
        // Taken out of the queue before it runs, because the completion may evaluate another
        // script, and that push_back could move the vector's elements during the callback. A
        // script added this way goes to the end and waits for its own answer.
        auto completion = std::move(scriptCompletions.front());
        scriptCompletions.erase(scriptCompletions.begin());
        completion(result);
    }
    std::vector<ScriptCompletion> scriptCompletions;

    void print() override { journal_.record("webView.print"); }
    void notificationClicked(std::uint64_t id) override {
        journal_.record("webView.notificationClicked " + std::to_string(id));
    }

    double estimatedProgress() const override {
        ++progressReads;
        return progress;
    }
    std::unique_ptr<platform::ObservationToken> observeEstimatedProgress(
        ProgressObserver observer) override;

    // Reports a change of estimatedProgress as the engine would, to every live observation.
    void reportProgress(double value);
    std::size_t liveObservations() const;

    const platform::WebViewConfiguration configuration;
    std::weak_ptr<platform::NavigationDelegate> navigationDelegate;
    std::weak_ptr<platform::UIDelegate> uiDelegate;
    std::weak_ptr<platform::PageServicesDelegate> pageServicesDelegate;
    // Empty until the setter runs, which separates "never called" from "called with false".
    std::optional<bool> allowsBackForwardGestures;
    bool underPageIsWindowBackground = false;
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
    friend class FakeObservation;
    Journal& journal_;
    std::shared_ptr<std::map<int, ProgressObserver>> observers_ =
        std::make_shared<std::map<int, ProgressObserver>>();
    int nextObserver_ = 0;
};

class FakeWindow final : public platform::Window {
public:
    FakeWindow(Journal& journal, platform::WindowSpec madeWith)
        : spec(madeWith), journal_(journal) {}

    void setTitle(const std::string& newTitle) override {
        journal_.record("window.setTitle " + newTitle);
        windowTitle = newTitle;
    }
    std::string title() const override { return windowTitle; }
    void setTitlebarAppearsTransparent(bool transparent) override {
        journal_.record(std::string("window.setTitlebarAppearsTransparent ") +
                        (transparent ? "true" : "false"));
        titlebarTransparent = transparent;
    }
    void setReleasedWhenClosed(bool released) override {
        journal_.record(std::string("window.setReleasedWhenClosed ") +
                        (released ? "true" : "false"));
        releasedWhenClosed = released;
    }
    void setDelegate(std::weak_ptr<platform::WindowDelegate> newDelegate) override {
        journal_.record("window.setDelegate");
        delegate = std::move(newDelegate);
    }
    void setMinSize(platform::Size size) override {
        journal_.record("window.setMinSize " + std::to_string(size.width) + "x" +
                        std::to_string(size.height));
        minimum = size;
    }
    platform::Size minSize() const override { return minimum; }
    // Stays at the size the window was made with; setMinSize doesn't enlarge it, even when the
    // minimum is bigger.
    platform::Size contentSize() const override { return spec.contentRect.size; }
    void setFrameAutosaveName(const std::string& name) override {
        journal_.record("window.setFrameAutosaveName " + name);
        autosaveName = name;
    }
    void setFrameUsingName(const std::string& name) override {
        // Recorded only: no stored frame is looked up, and neither spec nor autosaveName changes.
        journal_.record("window.setFrameUsingName " + name);
    }
    void setContent(platform::WebView& webView, platform::ProgressIndicator& progress,
                    platform::FailureView& failureView) override {
        journal_.record("window.setContent");
        // Plain addresses for comparing identity with the toolkit's views. They own nothing and
        // dangle once those views are destroyed.
        contentWebView = &webView;
        contentProgress = &progress;
        contentFailureView = &failureView;
    }
    void makeKeyAndOrderFront() override {
        journal_.record("window.makeKeyAndOrderFront");
        visible = true;
    }
    bool isVisible() const override { return visible; }
    void close() override {
        journal_.record("window.close");
        // Closing just clears the flag: the delegate isn't told, and attached sheets stay queued.
        visible = false;
    }
    void beginSheet(const platform::Alert& alert,
                    std::function<void(platform::AlertAnswer)> completion) override {
        journal_.record("window.beginSheet " + alert.messageText);
        // A sheet fills the one completion slot that fits its kind and leaves the others empty: an
        // alert uses the second field, a save panel the third and an open panel the fourth.
        sheets.push_back(Sheet{alert, std::move(completion), {}, {}});
    }
    void beginSavePanel(
        const platform::SavePanel& panel,
        std::function<void(std::optional<std::filesystem::path>)> completion) override {
        journal_.record("window.beginSavePanel " + panel.title + " [" + panel.nameFieldStringValue +
                        "]" + (panel.canCreateDirectories ? " folders" : ""));
        sheets.push_back(Sheet{{}, {}, std::move(completion), {}});
    }
    void beginOpenPanel(const platform::OpenPanel& panel,
                        std::function<void(std::optional<std::vector<std::filesystem::path>>)>
                            completion) override {
        journal_.record(std::string("window.beginOpenPanel") +
                        (panel.allowsMultipleSelection ? " multiple" : "") +
                        (panel.canChooseDirectories ? " directories" : ""));
        sheets.push_back(Sheet{{}, {}, {}, std::move(completion)});
    }
    bool hasAttachedSheet() const override { return !sheets.empty(); }

    struct Sheet {
        platform::Alert alert;
        std::function<void(platform::AlertAnswer)> alertCompletion;
        std::function<void(std::optional<std::filesystem::path>)> saveCompletion;
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> openCompletion;
    };
    // Each answer ends the oldest attached sheet, as the user would.
    Sheet takeSheet() {
        if (sheets.empty()) {
            ADD_FAILURE() << "no sheet is attached";
            // The returned sheet carries completions that do nothing, so the answer methods can
            // still make their call after the failure is reported; an empty std::function would
            // throw std::bad_function_call.
            return Sheet{{}, [](platform::AlertAnswer) {}, [](auto) {}, [](auto) {}};
        }
        // The sheet leaves the queue before its completion is called, so a completion may begin
        // another sheet, which is placed last.
        Sheet sheet = std::move(sheets.front());
        sheets.erase(sheets.begin());
        return sheet;
    }
    // The oldest sheet has to be an alert. With a save panel in front, alertCompletion is empty
    // and calling it throws std::bad_function_call, with the sheet already gone from the queue.
    // The same pairing holds for answerSave and answerOpen.
    void answerAlert(platform::AlertAnswer response) { takeSheet().alertCompletion(response); }
    void answerSave(std::optional<std::filesystem::path> chosen) {
        takeSheet().saveCompletion(std::move(chosen));
    }
    void answerOpen(std::optional<std::vector<std::filesystem::path>> chosen) {
        takeSheet().openCompletion(std::move(chosen));
    }
    std::vector<Sheet> sheets;

    const platform::WindowSpec spec;
    std::string windowTitle;
    bool titlebarTransparent = false;
    // Starts true, so a test that finds false knows setReleasedWhenClosed(false) was called.
    bool releasedWhenClosed = true;
    std::weak_ptr<platform::WindowDelegate> delegate;
    platform::Size minimum;
    std::string autosaveName;
    bool visible = false;
    const platform::WebView* contentWebView = nullptr;
    const platform::ProgressIndicator* contentProgress = nullptr;
    const platform::FailureView* contentFailureView = nullptr;

private:
    Journal& journal_;
};

class FakeProgressIndicator final : public platform::ProgressIndicator {
public:
    FakeProgressIndicator(Journal& journal, platform::ProgressIndicatorSpec madeWith)
        : spec(madeWith), journal_(journal) {}
    void setValue(double newValue) override {
        journal_.record("progress.setValue " + Journal::number(newValue));
        currentValue = newValue;
    }
    double value() const override { return currentValue; }
    void setHidden(bool newHidden) override {
        journal_.record(std::string("progress.setHidden ") + (newHidden ? "true" : "false"));
        hidden = newHidden;
    }
    bool isHidden() const override { return hidden; }

    const platform::ProgressIndicatorSpec spec;
    double currentValue = -1.0;  // unset until the controller sets it
    // Starts hidden, unlike the failure view, so true doesn't prove that setHidden was called; the
    // journal shows that.
    bool hidden = true;

private:
    Journal& journal_;
};

class FakeFailureView final : public platform::FailureView {
public:
    FakeFailureView(Journal& journal, platform::FailureViewSpec madeWith)
        : spec(std::move(madeWith)), journal_(journal) {}
    void setHidden(bool newHidden) override {
        journal_.record(std::string("failureView.setHidden ") + (newHidden ? "true" : "false"));
        hidden = newHidden;
    }
    bool isHidden() const override { return hidden; }
    // Runs the action the view was made with, even while the view is hidden, and writes no journal
    // entry itself.
    void pressButton() const { spec.buttonAction(); }

    const platform::FailureViewSpec spec;
    bool hidden = false;  // a new view is visible until hidden

private:
    Journal& journal_;
};

class FakeToolkit final : public platform::Toolkit {
public:
    explicit FakeToolkit(Journal& journal) : journal_(journal) {}

    std::shared_ptr<platform::WebView> makeWebView(
        const platform::WebViewConfiguration& configuration) override {
        journal_.record("toolkit.makeWebView");
        // Assigning replaces the pointer from an earlier call; the older view lives on just as
        // long as someone else holds it.
        webView = std::make_shared<FakeWebView>(journal_, configuration);
        return webView;
    }
    std::shared_ptr<platform::Window> makeWindow(const platform::WindowSpec& spec) override {
        journal_.record("toolkit.makeWindow");
        window = std::make_shared<FakeWindow>(journal_, spec);
        return window;
    }
    std::shared_ptr<platform::ProgressIndicator> makeProgressIndicator(
        const platform::ProgressIndicatorSpec& spec) override {
        journal_.record("toolkit.makeProgressIndicator");
        progress = std::make_shared<FakeProgressIndicator>(journal_, spec);
        return progress;
    }
    std::shared_ptr<platform::FailureView> makeFailureView(
        const platform::FailureViewSpec& spec) override {
        journal_.record("toolkit.makeFailureView");
        failureView = std::make_shared<FakeFailureView>(journal_, spec);
        return failureView;
    }

    std::shared_ptr<platform::Window> makeSettingsWindow(
        const platform::SettingsWindowSpec& spec) override {
        journal_.record("toolkit.makeSettingsWindow");
        settingsSpec = spec;
        // This window writes the same "window." entries as the one from makeWindow, so the journal
        // can't tell the two apart; check the fields of settingsWindow and window instead.
        settingsWindow = std::make_shared<FakeWindow>(journal_, platform::WindowSpec{});
        return settingsWindow;
    }
    std::optional<platform::SettingsWindowSpec> settingsSpec;
    std::shared_ptr<FakeWindow> settingsWindow;

    std::shared_ptr<FakeWebView> webView;
    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<FakeProgressIndicator> progress;
    std::shared_ptr<FakeFailureView> failureView;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
