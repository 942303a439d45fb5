// NavigationPolicy::canCancelAuthentication with any target address and source page.
//
// Input: one byte of flags (1: the source is the main frame, 2: the target is the main frame, 4:
// there is a source), then the target address, a line feed and the source address. A line feed
// cannot be part of an address, so splitting at the first one loses nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzSupport.h"
#include "navigation/NavigationPolicy.h"

namespace Policy = kestrino::NavigationPolicy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool sourceIsMainFrame = (data[0] & 1U) != 0;
    const bool targetIsMainFrame = (data[0] & 2U) != 0;
    const bool hasSource = (data[0] & 4U) != 0;
    const std::string_view rest = kestrino::fuzz::text(data + 1, size - 1);
    const std::size_t lineFeed = rest.find('\n');
    const std::string_view url = rest.substr(0, lineFeed);
    const std::optional<std::string_view> source =
        hasSource ? std::optional<std::string_view>(
                        lineFeed == std::string_view::npos ? "" : rest.substr(lineFeed + 1))
                  : std::nullopt;

    // Both the fuzzed target and the one address that may cancel, so every source is tried
    // against an answer that can be true.
    const bool fromWorkspaceFrame =
        sourceIsMainFrame && targetIsMainFrame && source && Policy::isWorkspace(*source);
    FUZZ_CHECK(Policy::canCancelAuthentication(Policy::authenticationCancellation(), source,
                                               sourceIsMainFrame,
                                               targetIsMainFrame) == fromWorkspaceFrame);

    const bool cancels =
        Policy::canCancelAuthentication(url, source, sourceIsMainFrame, targetIsMainFrame);
    FUZZ_CHECK(cancels == (fromWorkspaceFrame && url == Policy::authenticationCancellation()));
    if (cancels) {
        FUZZ_CHECK(Policy::isWorkspace(url));
    }
    return 0;
}
