// Downloads go to the saving part; the controller stays their delegate and forwards.
#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::downloadStarted(platform::WebView&,
                                  std::shared_ptr<platform::Download> download) {
    // The delegate has to be set first, since the move into adopt() leaves download empty.
    download->setDelegate(weak_from_this());
    downloadSaving->adopt(std::move(download));
}

void KestrinoApp::decideDestination(
    platform::Download& download, const std::optional<std::string>& suggestedFilename,
    platform::CompletionHandler<std::optional<std::filesystem::path>> completion) {
    // The completion is handed over whole because its answer may come only when the save dialog
    // closes, after this call has returned.
    downloadSaving->decideDestination(download, suggestedFilename, std::move(completion));
}

void KestrinoApp::downloadFinished(platform::Download& download) {
    downloadSaving->downloadFinished(download);
}

void KestrinoApp::downloadFailed(platform::Download& download,
                                 const platform::NavigationError& error) {
    // Cancelled transfers arrive here too: their temporary file is discarded, but no error is
    // shown.
    downloadSaving->downloadFailed(download, error);
}

}  // namespace kestrino
