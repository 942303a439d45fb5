#include "downloads/DownloadDestination.h"

#include "navigation/RandomUUID.h"

namespace kestrino {

DownloadDestination::DownloadDestination(std::filesystem::path finalLocation)
    : final_(std::move(finalLocation)) {
    temporary_ = final_.parent_path() / (".kestrino-" + randomUUIDString() + ".download");
}

std::error_code DownloadDestination::commit() const {
    std::error_code error;
    // rename(2) replaces an existing file atomically and moves onto a free name alike; a missing
    // temporary file fails here instead of leaving an empty file behind.
    std::filesystem::rename(temporary_, final_, error);
    return error;
}

void DownloadDestination::discard() const noexcept {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

}  // namespace kestrino
