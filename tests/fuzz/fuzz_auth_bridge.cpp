// NavigationPolicy::authBridge on any text: a bridge page only for an authorize address, and it
// carries that address whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "navigation/AuthenticationAddresses.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/QueryItems.h"
#include "navigation/URLComponents.h"

namespace Policy = kestrino::NavigationPolicy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = kestrino::fuzz::text(data, size);
    const std::optional<std::string> bridge = Policy::authBridge(url);

    FUZZ_CHECK(bridge.has_value() == Policy::isAuthorization(url));
    if (!bridge) {
        return 0;
    }

    FUZZ_CHECK(bridge->starts_with(Policy::bridgePage() + "?"));
    const auto parsed = kestrino::parseURL(*bridge);
    FUZZ_CHECK(parsed && !parsed->fragment);
    const std::vector<kestrino::QueryItem> expected{{"authorize", std::string(url)}};
    FUZZ_CHECK(kestrino::queryItems(*parsed) == expected);
    // The bridge page is outside the workspace, so it opens in the browser, not in the web view.
    FUZZ_CHECK(!Policy::isWorkspace(*bridge));
    FUZZ_CHECK(Policy::external(*bridge));
    return 0;
}
