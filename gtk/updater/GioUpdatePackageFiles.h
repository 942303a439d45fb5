#pragma once

#include <string>

#include "platform/UpdatePackageFiles.h"

namespace kestrino::gtk {

// The updater's downloads in its folder of the user cache directory; the hand-off goes to the
// desktop's default application for Debian packages, through GIO.
class GioUpdatePackageFiles final : public platform::UpdatePackageFiles {
public:
    // userCache: the user cache directory, which holds the updater's folder.
    explicit GioUpdatePackageFiles(std::string userCache) : userCache_(std::move(userCache)) {}

    std::optional<std::vector<unsigned char>> read(const std::string& path,
                                                   std::uint64_t maxBytes) override;
    void remove(const std::string& path) override;
    bool openWithInstaller(const std::string& path) override;
    void removeEarlierDownloads() override;

private:
    std::string userCache_;
};

}  // namespace kestrino::gtk
