#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/LauncherEntry.h"

// The page's application badge (navigator.setAppBadge / clearAppBadge) and the downloads under
// way, as the launcher icon shows them.
namespace kestrino::AppBadge {

// What the page last asked for. A badge with no number ("flag") has no counterpart on the
// launcher entry, which shows numbers only: it shows nothing, as a cleared one.
struct Badge {
    enum class Kind { cleared, flag, count };
    Kind kind = Kind::cleared;
    std::uint64_t count = 0;

    bool operator==(const Badge&) const = default;
};

// The page's request as its script sends it: "clear", "flag" or "count:<decimal digits>". A
// count of 0 clears the badge, as the Badging API says. Anything else is no request.
std::optional<Badge> readRequest(std::string_view request);

// What the launcher shows for the badge and the progress of each running download (0.0 to 1.0).
// The downloads' progress is their mean, in whole percents, so that following a transfer sends a
// hundred updates at most; none running, no progress bar.
platform::LauncherEntryState launcherState(const Badge& badge,
                                           const std::vector<double>& downloadProgress);

}  // namespace kestrino::AppBadge
