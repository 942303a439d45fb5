/*
 * Plays the folder of downloaded update packages in memory. FakeHttpFetcher puts finished
 * downloads into files, and the code under test reads, removes or opens them by path.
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

#include "fakes/Journal.h"
#include "platform/UpdatePackageFiles.h"

namespace kestrino::testing {

// The cache folder as a map of paths to bytes.
class FakeUpdatePackageFiles final : public platform::UpdatePackageFiles {
public:
    explicit FakeUpdatePackageFiles(Journal& journal) : journal_(journal) {}
    std::optional<std::vector<unsigned char>> read(const std::string& path,
                                                   std::uint64_t maxBytes) override {
        const auto found = files.find(path);
        // A file of exactly maxBytes is returned; one byte more gives nullopt, the same as a
        // missing file. Reads are not journalled.
        if (found == files.end() || found->second.size() > maxBytes) {
            return std::nullopt;
        }
        return found->second;
    }
    void remove(const std::string& path) override {
        journal_.record("files.remove " + path);
        // An unknown path is journalled and otherwise ignored.
        files.erase(path);
    }
    bool openWithInstaller(const std::string& path) override {
        journal_.record("files.openWithInstaller " + path);
        return installerOpens;
    }
    // Only journalled: the entries in files stay.
    void removeEarlierDownloads() override { journal_.record("files.removeEarlierDownloads"); }

    std::map<std::string, std::vector<unsigned char>> files;
    bool installerOpens = true;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
