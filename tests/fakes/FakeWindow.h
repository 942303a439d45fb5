/*
 * Stands in for a platform window in tests: calls are journaled and their effect is kept in public
 * fields, with nothing drawn on screen. Alerts, save dialogs and open dialogs share one queue, in
 * the order they were shown, and stay attached until the test answers them. An answer takes the
 * oldest dialog off the queue and then runs its completion.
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

class FakeWindow final : public platform::Window {
public:
    FakeWindow(Journal& journal, platform::WindowSpec madeWith)
        : spec(madeWith), journal_(journal) {}

    void setTitle(const std::string& newTitle) override {
        journal_.record("window.setTitle " + newTitle);
        windowTitle = newTitle;
    }
    void setHeaderBarFlat(bool flat) override {
        journal_.record(std::string("window.setHeaderBarFlat ") + (flat ? "true" : "false"));
        headerBarFlat = flat;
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
    void saveSizeUnder(const std::string& key) override {
        journal_.record("window.saveSizeUnder " + key);
        savedSizeKey = key;
    }
    // Only the entry shows this call; savedSizeKey holds the key from saveSizeUnder alone.
    void restoreSavedSize(const std::string& key) override {
        journal_.record("window.restoreSavedSize " + key);
    }
    void setContent(platform::WebView& webView, platform::ProgressIndicator& progress,
                    platform::FailureView& failureView) override {
        journal_.record("window.setContent");
        // Addresses are kept so that a test can compare identity. The window does not own these
        // objects, and the pointers do not keep them alive.
        contentWebView = &webView;
        contentProgress = &progress;
        contentFailureView = &failureView;
    }
    void present() override {
        journal_.record("window.present");
        visible = true;
    }
    // Leaves visible unchanged, so a test can tell a window prepared off screen from a presented
    // one.
    void prepareOffScreen() override { journal_.record("window.prepareOffScreen"); }
    void close() override {
        journal_.record("window.close");
        // Closing does not notify the delegate or drop attached dialogs; their completions stay
        // queued.
        visible = false;
    }
    void showAlert(const platform::Alert& alert,
                   std::function<void(platform::AlertAnswer)> completion) override {
        journal_.record("window.showAlert " + alert.heading);
        // Only the completion that matches the kind of dialog is filled; the other two stay empty.
        dialogs.push_back(Dialog{alert, std::move(completion), {}, {}});
    }
    void showSaveDialog(
        const platform::SaveDialog& dialog,
        std::function<void(std::optional<std::filesystem::path>)> completion) override {
        // A dialog titled Export with the initial name a.pdf and createFolders set is written as
        // "window.showSaveDialog Export [a.pdf] folders".
        journal_.record("window.showSaveDialog " + dialog.title + " [" + dialog.initialName + "]" +
                        (dialog.createFolders ? " folders" : ""));
        dialogs.push_back(Dialog{{}, {}, std::move(completion), {}});
    }
    void showOpenDialog(const platform::OpenDialog& dialog,
                        std::function<void(std::optional<std::vector<std::filesystem::path>>)>
                            completion) override {
        journal_.record(std::string("window.showOpenDialog") +
                        (dialog.selectMultiple ? " multiple" : ""));
        dialogs.push_back(Dialog{{}, {}, {}, std::move(completion)});
    }
    bool hasAttachedDialog() const override { return !dialogs.empty(); }

    // One entry of the queue for all three kinds; which completion is non-empty tells the kind.
    struct Dialog {
        platform::Alert alert;
        std::function<void(platform::AlertAnswer)> alertCompletion;
        std::function<void(std::optional<std::filesystem::path>)> saveCompletion;
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> openCompletion;
    };
    // Each answer ends the oldest attached dialog, as the user would.
    Dialog takeDialog() {
        if (dialogs.empty()) {
            ADD_FAILURE() << "no dialog is attached";
            // ADD_FAILURE does not stop the test, so the caller goes on to invoke a completion.
            // These do nothing, where an empty std::function would throw.
            return Dialog{{}, [](platform::AlertAnswer) {}, [](auto) {}, [](auto) {}};
        }
        // The dialog leaves the queue before its completion runs, so hasAttachedDialog no longer
        // counts it there and the completion may show a new dialog.
        Dialog dialog = std::move(dialogs.front());
        dialogs.erase(dialogs.begin());
        return dialog;
    }
    // The oldest dialog must be an alert, because the answer is not matched to a kind: calling the
    // empty completion of another kind throws std::bad_function_call. The same holds for the save
    // and open answers below.
    void answerAlert(platform::AlertAnswer response) { takeDialog().alertCompletion(response); }
    // An empty optional reaches the completion unchanged, which lets a test answer without a path.
    void answerSave(std::optional<std::filesystem::path> chosen) {
        takeDialog().saveCompletion(std::move(chosen));
    }
    void answerOpen(std::optional<std::vector<std::filesystem::path>> chosen) {
        takeDialog().openCompletion(std::move(chosen));
    }
    std::vector<Dialog> dialogs;

    const platform::WindowSpec spec;
    std::string windowTitle;
    bool headerBarFlat = false;
    std::weak_ptr<platform::WindowDelegate> delegate;
    platform::Size minimum;
    std::string savedSizeKey;
    bool visible = false;
    // Null until setContent is called.
    const platform::WebView* contentWebView = nullptr;
    const platform::ProgressIndicator* contentProgress = nullptr;
    const platform::FailureView* contentFailureView = nullptr;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
