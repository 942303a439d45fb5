// NavigationPolicy::isWorkspace on any text: only exact workspace addresses stay in the web view.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/URLComponents.h"

namespace Policy = kestrino::NavigationPolicy;
using kestrino::fuzz::before;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = kestrino::fuzz::text(data, size);
    const bool workspace = Policy::isWorkspace(url);
    // The text is read without being parsed; the rule on the parsed address is the reference.
    const auto reference = kestrino::parseURL(url);
    FUZZ_CHECK(workspace == (reference && Policy::isWorkspace(*reference)));

    // Query and fragment are not looked at: the address without them is judged the same.
    const std::string_view withoutQuery = before(url, "?#");
    if (kestrino::parseURL(url)) {
        FUZZ_CHECK(Policy::isWorkspace(withoutQuery) == workspace);
    }
    FUZZ_CHECK(Policy::nativeResumeScript(url, true).has_value() == workspace);
    FUZZ_CHECK(!Policy::nativeResumeScript(url, false));
    if (!workspace) {
        return 0;
    }

    FUZZ_CHECK(Policy::external(url));
    // No user information and no port: the text starts with the origin itself, then the path.
    FUZZ_CHECK(url.starts_with(Policy::origin() + "/"));
    const auto parsed = kestrino::parseURL(url);
    FUZZ_CHECK(parsed && parsed->scheme == "https" && !parsed->port && !parsed->user);
    FUZZ_CHECK(parsed->path == "/app/kestrino" || parsed->path.starts_with("/app/kestrino/"));
    return 0;
}
