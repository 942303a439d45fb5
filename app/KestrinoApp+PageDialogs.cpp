// The page's alert, confirmation and file chooser, as sheets on the main window.
#include "app/AppTexts.h"
#include "app/KestrinoApp.h"

namespace kestrino {

namespace {

// Sheet completions are copyable; the engine's completion is not.
template <typename Handler>
std::shared_ptr<Handler> share(Handler handler) {
    return std::make_shared<Handler>(std::move(handler));
}

}  // namespace

void KestrinoApp::runJavaScriptAlertPanel(platform::WebView&, const std::string& message,
                                          platform::CompletionHandler<> completion) {
    auto shared = share(std::move(completion));
    window->showAlert(platform::Alert{message, "", {}},
                      [shared](platform::AlertAnswer) { (*shared)(); });
}

void KestrinoApp::runJavaScriptConfirmPanel(platform::WebView&, const std::string& message,
                                            platform::CompletionHandler<bool> completion) {
    auto shared = share(std::move(completion));
    // Escape is "キャンセル": leaving the question unanswered never confirms.
    window->showAlert(
        platform::Alert{message, "", {AppTexts::confirmOK, AppTexts::confirmCancel}, 1},
        [shared](platform::AlertAnswer response) {
            (*shared)(response == platform::AlertAnswer::firstButton);
        });
}

void KestrinoApp::runOpenPanel(
    platform::WebView&, const platform::OpenPanelParameters& parameters,
    platform::CompletionHandler<std::optional<std::vector<std::filesystem::path>>> completion) {
    auto shared = share(std::move(completion));
    window->showOpenDialog(
        platform::OpenDialog{parameters.allowsMultipleSelection, parameters.allowsDirectories},
        [shared](std::optional<std::vector<std::filesystem::path>> chosen) {
            (*shared)(std::move(chosen));
        });
}

}  // namespace kestrino
