#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrino::platform {

// The packages that the updater downloaded into its folder of the user cache directory.
class UpdatePackageFiles {
public:
    virtual ~UpdatePackageFiles() = default;

    // The file's bytes, or nothing when it cannot be read or is longer than maxBytes.
    virtual std::optional<std::vector<unsigned char>> read(const std::string& path,
                                                           std::uint64_t maxBytes) = 0;
    virtual void remove(const std::string& path) = 0;
    // Opens the file with the desktop's default handler for Debian packages, the system's
    // package installer (never with what its name's type maps to); false when none could be
    // started.
    virtual bool openWithInstaller(const std::string& path) = 0;
    // Deletes what earlier runs downloaded: by then their installers are done with them.
    virtual void removeEarlierDownloads() = 0;
};

}  // namespace kestrino::platform
