// NavigationPolicy::authReturn on any text: only a well-formed kestrino://oauth callback becomes a
// workspace address, and that address carries the callback's items unchanged.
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
using kestrino::fuzz::before;

namespace {

bool isReturnItemName(std::string_view name) {
    return name == "code" || name == "error" || name == "error_description" || name == "error_code";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = kestrino::fuzz::text(data, size);
    const std::optional<std::string> result = Policy::authReturn(url);

    if (kestrino::parseURL(url)) {
        // The fragment is neither examined nor carried.
        FUZZ_CHECK(Policy::authReturn(before(url, "#")) == result);
    }
    if (!result) {
        return 0;
    }

    const auto callback = kestrino::parseURL(url);
    FUZZ_CHECK(callback && callback->scheme == "kestrino" && callback->host == "oauth");
    FUZZ_CHECK(url.starts_with("kestrino://oauth"));
    FUZZ_CHECK(!callback->port && !callback->user);

    FUZZ_CHECK(Policy::isWorkspace(*result));
    FUZZ_CHECK(result->starts_with(Policy::workspace() + "?"));
    const auto workspace = kestrino::parseURL(*result);
    FUZZ_CHECK(workspace && !workspace->fragment);
    const auto items = kestrino::queryItems(*workspace);
    FUZZ_CHECK(items && items == kestrino::queryItems(*callback));

    FUZZ_CHECK(!items->empty() && items->size() <= Policy::mostReturnedItems);
    bool codeOrError = false;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const auto& name = (*items)[i].name;
        FUZZ_CHECK(isReturnItemName(name));
        const auto& value = (*items)[i].value;
        FUZZ_CHECK(!value || value->size() <= Policy::longestReturnedValueBytes);
        for (std::size_t k = 0; k < i; ++k) {
            FUZZ_CHECK((*items)[k].name != name);
        }
        codeOrError = codeOrError || name == "code" || name == "error";
    }
    FUZZ_CHECK(codeOrError);

    // The result is already in its written form: the same items as a callback give it again.
    FUZZ_CHECK(Policy::authReturn("kestrino://oauth?" + *workspace->query) == result);
    return 0;
}
