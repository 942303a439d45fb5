/*
 * Plays the folder of downloaded update packages without touching the disk: the test fills the
 * map, and the fake notes what was removed or opened.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UpdatePackageFiles.h"

namespace kestrino::testing {

// The cache folder as a map of paths to bytes.
class FakeUpdatePackageFiles final : public platform::UpdatePackageFiles {
public:
    std::optional<std::vector<unsigned char>> read(const std::string& path,
                                                   std::uint64_t maxBytes) override {
        const auto found = files.find(path);
        // A file of exactly maxBytes is still returned; one byte more gives the same empty result
        // as a missing path.
        if (found == files.end() || found->second.size() > maxBytes) {
            return std::nullopt;
        }
        return found->second;
    }
    void remove(const std::string& path) override {
        // Noted even when the path isn't in the map, where the erase does nothing.
        removed.push_back(path);
        files.erase(path);
    }
    bool openWithInstaller(const std::string& path) override {
        opened.push_back(path);
        // The answer comes from the flag alone; the path isn't looked up in files.
        return installerOpens;
    }
    void removeEarlierDownloads() override { ++earlierDownloadsRemoved; }

    std::map<std::string, std::vector<unsigned char>> files;
    std::vector<std::string> removed;
    std::vector<std::string> opened;
    bool installerOpens = true;
    int earlierDownloadsRemoved = 0;
};

}  // namespace kestrino::testing
