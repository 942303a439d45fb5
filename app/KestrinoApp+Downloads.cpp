// Downloads go to the saving part; the controller stays their delegate and forwards.
#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::navigationDidBecomeDownload(platform::WebView&,
                                              std::shared_ptr<platform::Download> download) {
    download->setDelegate(weak_from_this());
    downloadSaving->adopt(std::move(download));
}

void KestrinoApp::decideDestination(
    platform::Download& download, const std::optional<std::string>& suggestedFilename,
    platform::CompletionHandler<std::optional<std::filesystem::path>> completion) {
    downloadSaving->decideDestination(download, suggestedFilename, std::move(completion));
}

void KestrinoApp::downloadDidFinish(platform::Download& download) {
    downloadSaving->downloadDidFinish(download);
}

void KestrinoApp::downloadDidFail(platform::Download& download,
                                  const platform::NavigationError& error) {
    downloadSaving->downloadDidFail(download, error);
}

}  // namespace kestrino
