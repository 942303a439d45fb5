/*
 * Turns the page's badge request text into a checked value, then combines that value with download
 * progress into the state for the launcher entry. Parsing caps the count at the signed 64-bit
 * maximum, which the later conversion to a signed number relies on.
 */
#include "page/AppBadge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestrino::AppBadge {

namespace {

constexpr std::string_view countPrefix = "count:";
// The launcher entry's count is a signed 64-bit number; the Badging API's an unsigned one.
constexpr auto largestCount = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

}  // namespace

std::optional<Badge> readRequest(std::string_view request) {
    if (request == "clear") {
        return Badge{};
    }
    if (request == "flag") {
        return Badge{Badge::Kind::flag, 0};
    }
    if (!request.starts_with(countPrefix)) {
        return std::nullopt;
    }
    const std::string_view digits = request.substr(countPrefix.size());
    // Checked before parsing, so "count:", "count:-1" and "count:5x" are refused whole.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // from_chars leaves `count` at 0 on overflow, which would clear the badge below; a number too
    // long for 64 bits shows the largest count instead.
    if (error == std::errc::result_out_of_range) {
        count = largestCount;
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    if (count == 0) {
        return Badge{};
    }
    return Badge{Badge::Kind::count, std::min(count, largestCount)};
}

platform::LauncherEntryState launcherState(const Badge& badge,
                                           const std::vector<double>& downloadProgress) {
    platform::LauncherEntryState state;
    if (badge.kind == Badge::Kind::count) {
        state.count = static_cast<std::int64_t>(badge.count);
    }
    if (!downloadProgress.empty()) {
        double sum = 0.0;
        for (const double progress : downloadProgress) {
            // A NaN would pass through clamp and spoil the sum. A progress that is not finite adds
            // 0 but still counts in the divisor: 0.5 and NaN give a mean of 0.25.
            sum += std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
        }
        // The list is not empty here, so the division is sound. Rounding is downwards: a mean of
        // 0.756 is shown as 0.75.
        const double mean = sum / static_cast<double>(downloadProgress.size());
        // The small addend keeps 0.29 from reading as 28.99... percent.
        state.progress = std::floor(mean * 100.0 + 1e-9) / 100.0;
    }
    return state;
}

}  // namespace kestrino::AppBadge
