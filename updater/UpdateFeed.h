#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "updater/Signature.h"
#include "updater/Version.h"

namespace kestrino::update {

// The update feed: one JSON object that names the newest release.
//
//     {
//       "version": "1.2.0",
//       "published": 1797584400,
//       "releaseNotes": "What changed, as plain text.",
//       "package": {
//         "url": "https://downloads.example.com/kestrino_1.2.0_amd64.deb",
//         "size": 48213120,
//         "signature": "<base64 Ed25519 signature of the package file>"
//       }
//     }
//
// The feed itself is signed too: its detached signature (base64, see Signature.h) is served at
// the feed's address with ".sig" appended, and covers the feed's exact bytes. The feed is read
// only after that signature verifies. All fields are required; other members are ignored, so
// later feeds may add some. "published" is the feed's publication time in seconds since the Unix
// epoch: signed with the rest, it lets the updater refuse an old feed served again in place of
// a newer one. The package's file name (the last part of its address's path) names the
// download.
//
// Publishers sign the feed again at least monthly: a feed published longer ago than
// longestFeedAge is out of date, and one published more than feedDateSlack ahead of the
// computer's clock is refused.
inline constexpr std::size_t maxFeedBytes = 256 * 1024;
inline constexpr std::size_t maxFeedSignatureBytes = 1024;
inline constexpr std::uint64_t maxPackageBytes = 256ull * 1024 * 1024;
// Without a date limit, a feed signed once could be served for ever in place of every later one.
inline constexpr std::chrono::seconds longestFeedAge = std::chrono::hours(24 * 30);
// Clocks that are a little wrong, and time zones misread by a publisher, stay within a day. A
// feed from further ahead would, once stored as the newest, refuse every genuine feed after it.
inline constexpr std::chrono::seconds feedDateSlack = std::chrono::hours(24);

struct UpdatePackage {
    std::string url;
    std::string fileName;
    std::uint64_t size = 0;
    Signature signature{};
};

struct UpdateFeed {
    std::string versionText;  // as written, for the windows
    Version version;
    std::int64_t published = 0;  // seconds since the Unix epoch
    std::string releaseNotes;
    UpdatePackage package;
};

struct FeedParse {
    std::optional<UpdateFeed> feed;
    std::string error;  // why the feed was refused, for the log; empty on success
};

FeedParse parseUpdateFeed(std::string_view json);

// True for a name the package's address may give its file: letters, digits and ". _ - + ~", at
// most 128 of them, not hidden. Nothing a shell or a file manager would read specially.
bool isPackageFileName(std::string_view name);

}  // namespace kestrino::update
