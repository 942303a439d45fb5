#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloads/DownloadDestination.h"
#include "downloads/TemporaryDownloadRecord.h"
#include "platform/Desktop.h"
#include "platform/Download.h"
#include "platform/DownloadFiles.h"
#include "platform/MainQueue.h"
#include "platform/Window.h"

namespace kestrino {

// Saving the files the page exports: a save dialog on the main window, the hidden temporary file
// the engine writes into, and the move into place once the transfer is complete. Frames' files
// get one save dialog at a time, naming their site. Lives on the main thread; its asynchronous
// work holds it weakly.
class DownloadSaving final : public std::enable_shared_from_this<DownloadSaving> {
public:
    // What saving asks of its owner.
    struct Hooks {
        // The main window, which shows the save dialog and the error; there once downloads start.
        std::function<platform::Window&()> window;
        // What the downloads' progress() reads has changed, or may have, while any runs.
        std::function<void()> progressChanged;
    };

    DownloadSaving(platform::MainQueue& mainQueue, platform::Desktop& desktop,
                   const platform::DownloadFiles& files, Hooks hooks);
    DownloadSaving(const DownloadSaving&) = delete;
    DownloadSaving& operator=(const DownloadSaving&) = delete;

    // A file a frame started, by address, and its site ("" for the service); none for the page's
    // own. A download that starts with this address is that frame's.
    void noteFrameFile(const std::string& url, const std::optional<std::string>& site);
    // Keeps a transfer the web view turned into a download, by its identity; its delegate's
    // calls come to the three below.
    void adopt(std::shared_ptr<platform::Download> download);

    void decideDestination(
        platform::Download& download, const std::optional<std::string>& suggestedFilename,
        platform::CompletionHandler<std::optional<std::filesystem::path>> completion);
    void downloadFinished(platform::Download& download);
    void downloadFailed(platform::Download& download, const platform::NavigationError& error);

    // A download is kept: waiting for its place or transferring.
    bool anyRunning() const { return !downloads.empty(); }
    // How far each download with a chosen place has come, 0.0 to 1.0.
    std::vector<double> progress() const;
    // Removes, a little after launch, the temporary files earlier runs left behind.
    void removeEarlierRunsFilesSoon();
    // At termination: stops every transfer and removes every temporary file.
    void cancelAll();

private:
    void followProgress();
    void discard(const DownloadDestination& destination);
    void showError();

    platform::MainQueue& mainQueue_;
    platform::Desktop& desktop_;
    Hooks hooks_;

    // Keyed by the download object's identity, never by address or name.
    std::map<const platform::Download*, std::shared_ptr<platform::Download>> downloads;
    std::map<const platform::Download*, DownloadDestination> destinations;
    struct FrameFile {
        std::string url;
        std::string site;
    };
    std::deque<FrameFile> frameFiles;
    std::map<const platform::Download*, std::string> frameDownloadSites;
    // A frame's save dialog is showing: a frame gets one at a time.
    bool frameSaveDialogShowing = false;
    // Every temporary file handed to the engine, on disk until it is moved into place or gone.
    TemporaryDownloadRecord temporaryFiles;
    // A timer reads the downloads' progress while any runs.
    bool progressFollowed = false;
};

}  // namespace kestrino
