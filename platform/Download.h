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
    virtual void downloadDidFinish(Download& download) = 0;
    // The transfer stopped; a cancelled one carries NavigationFailure::cancelled. Nothing follows.
    virtual void downloadDidFail(Download& download, const NavigationError& error) = 0;
};

// One transfer that the web view turned into a download. The controller keeps it by identity.
class Download {
public:
    using ResumeData = std::optional<std::string>;

    virtual ~Download() = default;
    virtual void setDelegate(std::weak_ptr<DownloadDelegate> delegate) = 0;
    // Stops the transfer; the completion receives whatever the engine could keep for resuming.
    virtual void cancel(std::function<void(ResumeData)> completion) = 0;
};

}  // namespace kestrino::platform
