#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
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

// The whole download of a package ends by this deadline, or fails: a base for the connection
// and the server's first answer, plus the package's size at a slow minimum rate (32 KiB/s,
// 256 kbit/s). A transfer that stalls or trickles below that rate cannot hold the updater for
// ever. deadline = 120 s + ceil(size / 32 KiB) s: 26.5 minutes for 48 MB, 2.3 hours for the
// largest package (UpdateFeed.h).
inline constexpr std::chrono::seconds downloadBaseTime{120};
inline constexpr std::uint64_t slowestDownloadBytesPerSecond = 32 * 1024;
std::chrono::seconds downloadDeadline(std::uint64_t packageBytes);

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
