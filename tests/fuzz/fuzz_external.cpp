// NavigationPolicy::external on any text: only the scheme decides, and only exactly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/URLComponents.h"

namespace Policy = kestrino::NavigationPolicy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = kestrino::fuzz::text(data, size);
    const bool external = Policy::external(url);

    // Runs before the parse check, so together they also require that text parseURL rejects is no
    // workspace address.
    FUZZ_CHECK(!Policy::isWorkspace(url) || external);
    if (!kestrino::parseURL(url)) {
        FUZZ_CHECK(!external);
        return 0;
    }
    // Compared as written, with case: an address that parses but starts with "HTTP:" must not be
    // external.
    const bool writtenScheme =
        url.starts_with("http:") || url.starts_with("https:") || url.starts_with("mailto:");
    FUZZ_CHECK(external == writtenScheme);
    return 0;
}
