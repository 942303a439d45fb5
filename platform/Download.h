#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/CompletionHandler.h"
#include "platform/Navigation.h"

namespace kestrino::platform {

class Download;

// Follows one download. All calls arrive on the main thread.
class DownloadDelegate {
public:
    virtual ~DownloadDelegate() = default;
    // The completion takes the file the engine writes into, or none to cancel the download.
    virtual void decideDestination(
        Download& download, const std::optional<std::string>& suggestedFilename,
        CompletionHandler<std::optional<std::filesystem::path>> completion) = 0;
    // The whole transfer is in the destination file.
    virtual void downloadFinished(Download& download) = 0;
    // The transfer stopped; a cancelled one carries NavigationFailure::cancelled. Nothing follows.
    virtual void downloadFailed(Download& download, const NavigationError& error) = 0;
};

// One transfer that the web view turned into a download. The controller keeps it by identity.
class Download {
public:
    virtual ~Download() = default;
    virtual void setDelegate(std::weak_ptr<DownloadDelegate> delegate) = 0;
    // Stops the transfer. The engine keeps nothing to resume from.
    virtual void cancel() = 0;
    // The address the transfer comes from.
    virtual std::string url() const = 0;
    // How much of the transfer has arrived, 0.0 to 1.0, read when asked.
    virtual double estimatedProgress() const = 0;
};

}  // namespace kestrino::platform
