#include "app/DownloadSaving.h"

#include <algorithm>
#include <chrono>

#include "app/AppTexts.h"

namespace kestrino {

namespace {

// Often enough for a bar that moves, rarely enough that a long transfer costs nothing.
constexpr auto progressInterval = std::chrono::seconds(1);
// Long enough for the window and the first load to be under way: the clean-up of earlier runs
// touches folders that may be slow to answer, and never holds up the first page.
constexpr auto earlierRunsCleanupDelay = std::chrono::seconds(3);
// Files that never started belong to transfers the engine dropped.
constexpr std::size_t frameFilesKept = 8;

}  // namespace

DownloadSaving::DownloadSaving(platform::MainQueue& mainQueue, platform::Desktop& desktop,
                               const platform::DownloadFiles& files, Hooks hooks)
    : mainQueue_(mainQueue),
      desktop_(desktop),
      hooks_(std::move(hooks)),
      temporaryFiles(files.temporaryFilesRecord, files.engineScratchSuffixes) {}

void DownloadSaving::noteFrameFile(const std::string& url, const std::optional<std::string>& site) {
    if (!site) {
        return;
    }
    frameFiles.push_back(FrameFile{url, *site});
    while (frameFiles.size() > frameFilesKept) {
        frameFiles.pop_front();
    }
}

void DownloadSaving::adopt(std::shared_ptr<platform::Download> download) {
    const platform::Download* identity = download.get();
    const std::string url = download->url();
    const auto frameFile = std::find_if(frameFiles.begin(), frameFiles.end(),
                                        [&](const FrameFile& file) { return file.url == url; });
    if (frameFile != frameFiles.end()) {
        frameDownloadSites.insert_or_assign(identity, frameFile->site);
        frameFiles.erase(frameFile);
    }
    downloads[identity] = std::move(download);
}

void DownloadSaving::decideDestination(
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
        mainQueue_.post([weakSelf = weak_from_this(), identity] {
            if (auto self = weakSelf.lock()) {
                self->downloads.erase(identity);
            }
        });
        return;
    }
    platform::SaveDialog dialog;
    // A file from another site says so: the user is asked on that site's behalf.
    dialog.title = AppTexts::saveDialogTitle(fromFrame ? frameSite->second : std::string());
    if (fromFrame) {
        frameSaveDialogShowing = true;
        frameDownloadSites.erase(frameSite);
    }
    // Only the part after the last separator: a suggested name never picks the folder.
    dialog.initialName =
        suggestedFilename ? std::filesystem::path(*suggestedFilename).filename().string() : "";
    dialog.createFolders = true;

    std::weak_ptr<DownloadSaving> weakSelf = weak_from_this();
    auto shared = std::make_shared<decltype(completion)>(std::move(completion));
    hooks_.window().showSaveDialog(dialog, [weakSelf, identity, shared, fromFrame](
                                               std::optional<std::filesystem::path> chosen) {
        if (auto self = weakSelf.lock(); self && fromFrame) {
            self->frameSaveDialogShowing = false;
        }
        if (chosen) {
            DownloadDestination destination(*chosen);
            if (auto self = weakSelf.lock()) {
                // Listed before the engine makes the file, so no crash can leave it unlisted.
                self->temporaryFiles.remember(destination.temporary());
                self->destinations.insert_or_assign(identity, destination);
                self->followProgress();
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

void DownloadSaving::downloadFinished(platform::Download& download) {
    const platform::Download* identity = &download;
    // Keep the download alive until this call returns: the map may hold the last reference.
    auto held = downloads.extract(identity);
    frameDownloadSites.erase(identity);
    auto entry = destinations.extract(identity);
    hooks_.progressChanged();
    if (!entry) {
        return;
    }
    const DownloadDestination destination = entry.mapped();
    if (destination.moveIntoPlace()) {
        temporaryFiles.forget(destination.temporary());
        desktop_.addRecentFile(destination.final());
        return;
    }
    discard(destination);
    showError();
}

void DownloadSaving::downloadFailed(platform::Download& download,
                                    const platform::NavigationError& error) {
    const platform::Download* identity = &download;
    auto held = downloads.extract(identity);
    frameDownloadSites.erase(identity);
    auto entry = destinations.extract(identity);
    hooks_.progressChanged();
    if (entry) {
        discard(entry.mapped());
    }
    if (error.failure == platform::NavigationFailure::cancelled) {
        return;
    }
    showError();
}

std::vector<double> DownloadSaving::progress() const {
    std::vector<double> fractions;
    for (const auto& [identity, destination] : destinations) {
        const auto download = downloads.find(identity);
        if (download != downloads.end()) {
            fractions.push_back(download->second->estimatedProgress());
        }
    }
    return fractions;
}

void DownloadSaving::followProgress() {
    hooks_.progressChanged();
    if (progressFollowed) {
        return;
    }
    progressFollowed = true;
    std::weak_ptr<DownloadSaving> weakSelf = weak_from_this();
    mainQueue_.postAfter(progressInterval, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->progressFollowed = false;
            if (!self->destinations.empty()) {
                self->followProgress();
            }
        }
    });
}

void DownloadSaving::removeEarlierRunsFilesSoon() {
    std::weak_ptr<DownloadSaving> weakSelf = weak_from_this();
    mainQueue_.postAfter(earlierRunsCleanupDelay, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->temporaryFiles.removeEarlierRunsFiles();
        }
    });
}

void DownloadSaving::cancelAll() {
    for (const auto& [identity, download] : downloads) {
        download->cancel();
    }
    for (const auto& [identity, destination] : destinations) {
        discard(destination);
    }
}

void DownloadSaving::discard(const DownloadDestination& destination) {
    destination.discard();
    temporaryFiles.forget(destination.temporary());
}

void DownloadSaving::showError() {
    auto& window = hooks_.window();
    window.present();
    window.showAlert(platform::Alert{AppTexts::downloadFailed, AppTexts::downloadFailedAdvice, {}},
                     [](platform::AlertAnswer) {});
}

}  // namespace kestrino
