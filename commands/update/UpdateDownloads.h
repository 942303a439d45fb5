#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrino::update {

// The updater's downloads: one file per package in its folder of the user cache directory,
// ~/.cache/kestrino/updates, named from the package's file name (UpdateFeed.h) behind six random
// letters and digits: "Ab3xZ9-kestrino_1.2.0_amd64.deb".
inline constexpr std::string_view packageSuffix = ".deb";
// An installer may still be reading what an earlier run handed it; a day later it is done.
inline constexpr std::chrono::hours downloadsKeptFor{24};

// userCache/kestrino/updates.
std::filesystem::path downloadFolder(const std::filesystem::path& userCache);
// The name to make a download's file from, mkstemp's way: the six X are replaced.
std::string downloadNameTemplate(std::string_view packageFileName);
// True for a name downloadNameTemplate makes, once filled in, for a Debian package.
bool isDownloadName(std::string_view name);

// Deletes the downloads older than downloadsKeptFor from downloadFolder(userCache). Only names
// of the updater's own, only regular files, and only in a folder owned by `owner` reached from
// userCache without following a link: a link put in place of kestrino/ or updates/ makes it
// delete nothing, wherever it points.
void removeEarlierDownloads(const std::filesystem::path& userCache, uid_t owner,
                            std::chrono::system_clock::time_point now);

}  // namespace kestrino::update
