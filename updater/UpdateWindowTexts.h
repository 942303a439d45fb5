#pragma once

#include <string_view>

#include "platform/UpdateWindows.h"

namespace kestrino::update {

// What made a check fail, as the user is told it.
enum class CheckFailure {
    unconfigured,  // the build names no feed or key
    connection,    // no answer from the server
    missing,       // the server has no feed there
    invalid,       // too large, malformed, unsigned or wrongly signed
    stale,         // published before a feed read earlier
    outdated,      // published longer ago than a feed may be (UpdateFeed.h)
    flatpak,       // the application runs inside a Flatpak, which updates it
    unpackaged,    // the application runs from a path no package owns
};

// What made an installation fail.
enum class InstallFailure {
    download,        // the package could not be downloaded in full
    tooSlow,         // the download took longer than its deadline: stopped, its file deleted
    verification,    // its signature does not verify: the file was deleted
    notPackage,      // the feed's package address does not name a Debian package: not downloaded
    notPackageFile,  // the downloaded file is not a Debian package: it was deleted
    handOff,         // no installer could be opened for it
};

// The updater window's contents, one per step. Fixed Japanese texts.
namespace texts {

platform::UpdateWindowContent checking();
platform::UpdateWindowContent upToDate(std::string_view currentVersion);
platform::UpdateWindowContent checkFailed(CheckFailure failure);
platform::UpdateWindowContent available(std::string_view newVersion,
                                        std::string_view currentVersion,
                                        std::string_view releaseNotes);
platform::UpdateWindowContent downloading(std::string_view newVersion);
platform::UpdateWindowContent installFailed(InstallFailure failure);

}  // namespace texts

}  // namespace kestrino::update
