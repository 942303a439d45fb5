// The page's alert, confirmation and file chooser, as dialogs on the main window.
#include "app/AppTexts.h"
#include "app/KestrinoApp.h"

namespace kestrino {

namespace {

// Dialog completions are copyable; the engine's completion is not.
template <typename Handler>
std::shared_ptr<Handler> share(Handler handler) {
    return std::make_shared<Handler>(std::move(handler));
}

}  // namespace

void KestrinoApp::scriptAlert(platform::WebView&, const std::string& message,
                              platform::CompletionHandler<> completion) {
    auto shared = share(std::move(completion));
    window->showAlert(platform::Alert{message, "", {}},
                      [shared](platform::AlertAnswer) { (*shared)(); });
}

void KestrinoApp::scriptConfirm(platform::WebView&, const std::string& message,
                                platform::CompletionHandler<bool> completion) {
    auto shared = share(std::move(completion));
    // Escape is "キャンセル": leaving the question unanswered never confirms.
    window->showAlert(
        platform::Alert{message, "", {AppTexts::confirmOK, AppTexts::confirmCancel}, 1},
        [shared](platform::AlertAnswer response) {
            (*shared)(response == platform::AlertAnswer::firstButton);
        });
}

void KestrinoApp::runFileChooser(
    platform::WebView&, const platform::FileChooserRequest& request,
    platform::CompletionHandler<std::optional<std::vector<std::filesystem::path>>> completion) {
    auto shared = share(std::move(completion));
    window->showOpenDialog(platform::OpenDialog{request.selectMultiple},
                           [shared](std::optional<std::vector<std::filesystem::path>> chosen) {
                               (*shared)(std::move(chosen));
                           });
}

}  // namespace kestrino
