// Saving the files the page exports: a save sheet, the hidden temporary file, and the move into
// place once the transfer is complete.
#include <algorithm>

#include "app/KestrinoApp.h"

namespace kestrino {

void KestrinoApp::navigationDidBecomeDownload(platform::WebView&,
                                              std::shared_ptr<platform::Download> download) {
    const platform::Download* identity = download.get();
    const std::string url = download->url();
    const auto frameFile = std::find_if(frameFiles.begin(), frameFiles.end(),
                                        [&](const FrameFile& file) { return file.url == url; });
    if (frameFile != frameFiles.end()) {
        frameDownloadSites.insert_or_assign(identity, frameFile->site);
        frameFiles.erase(frameFile);
    }
    download->setDelegate(weak_from_this());
    downloads[identity] = std::move(download);
}

void KestrinoApp::decideDestination(
    platform::Download& download, const std::optional<std::string>& suggestedFilename,
    platform::CompletionHandler<std::optional<std::filesystem::path>> completion) {
    const platform::Download* identity = &download;
    const auto frameSite = frameDownloadSites.find(identity);
    const bool fromFrame = frameSite != frameDownloadSites.end();
    if (fromFrame && frameSaveDialogShowing) {
        // A frame gets one save dialog at a time; its other files are dropped.
        frameDownloadSites.erase(frameSite);
        completion(std::nullopt);
        // Let go of it once the engine's call has returned: this may be the last reference.
        platform_.mainQueue.post([weakSelf = weak_from_this(), identity] {
            if (auto self = weakSelf.lock()) {
                self->downloads.erase(identity);
            }
        });
        return;
    }
    platform::SaveDialog panel;
    // A file from another site says so: the user is asked on that site's behalf.
    panel.title = fromFrame && !frameSite->second.empty()
                      ? frameSite->second + " からのファイルを保存"
                      : "ファイルを保存";
    if (fromFrame) {
        frameSaveDialogShowing = true;
        frameDownloadSites.erase(frameSite);
    }
    // Only the part after the last separator: a suggested name never picks the folder.
    panel.nameFieldStringValue =
        suggestedFilename ? std::filesystem::path(*suggestedFilename).filename().string() : "";
    panel.canCreateDirectories = true;

    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    auto shared = std::make_shared<decltype(completion)>(std::move(completion));
    window->showSaveDialog(panel, [weakSelf, identity, shared,
                                   fromFrame](std::optional<std::filesystem::path> chosen) {
        if (auto self = weakSelf.lock(); self && fromFrame) {
            self->frameSaveDialogShowing = false;
        }
        if (chosen) {
            DownloadDestination destination(*chosen);
            if (auto self = weakSelf.lock()) {
                // Listed before the engine makes the file, so no crash can leave it unlisted.
                self->temporaryDownloads.remember(destination.temporary());
                self->downloadDestinations.insert_or_assign(identity, destination);
                self->followDownloadProgress();
            }
            (*shared)(destination.temporary());
            return;
        }
        // No place chosen: the engine cancels the transfer.
        (*shared)(std::nullopt);
        if (auto self = weakSelf.lock()) {
            self->downloads.erase(identity);
        }
    });
}

void KestrinoApp::downloadDidFinish(platform::Download& download) {
    const platform::Download* identity = &download;
    // Keep the download alive until this call returns: the map may hold the last reference.
    auto held = downloads.extract(identity);
    frameDownloadSites.erase(identity);
    auto entry = downloadDestinations.extract(identity);
    updateLauncherEntry();
    if (!entry) {
        return;
    }
    const DownloadDestination destination = entry.mapped();
    if (destination.moveIntoPlace()) {
        temporaryDownloads.forget(destination.temporary());
        platform_.desktop.noteNewRecentDocument(destination.final());
        return;
    }
    discard(destination);
    showDownloadError();
}

void KestrinoApp::downloadDidFail(platform::Download& download,
                                  const platform::NavigationError& error) {
    const platform::Download* identity = &download;
    auto held = downloads.extract(identity);
    frameDownloadSites.erase(identity);
    auto entry = downloadDestinations.extract(identity);
    updateLauncherEntry();
    if (entry) {
        discard(entry.mapped());
    }
    if (error.failure == platform::NavigationFailure::cancelled) {
        return;
    }
    showDownloadError();
}

void KestrinoApp::discard(const DownloadDestination& destination) {
    destination.discard();
    temporaryDownloads.forget(destination.temporary());
}

void KestrinoApp::showDownloadError() {
    window->present();
    window->showAlert(platform::Alert{"ファイルを保存できませんでした",
                                      "接続と保存先を確認し、もう一度書き出してください。",
                                      {}},
                      [](platform::AlertAnswer) {});
}

}  // namespace kestrino
