// NavigationPolicy::isAuthorization on any text: only an authorize address of the authentication
// service, with the items an authentication needs, starts an authentication.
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

// The value of the first item of this name, when that item has one.
std::optional<std::string> firstValue(const std::vector<kestrino::QueryItem>& items,
                                      std::string_view name) {
    for (const auto& item : items) {
        if (item.name == name) {
            return item.value;
        }
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = kestrino::fuzz::text(data, size);
    const bool authorization = Policy::isAuthorization(url);

    const auto parsed = kestrino::parseURL(url);
    if (parsed) {
        // The fragment does not count, nor do items after the ones that do.
        const std::string_view withoutFragment = before(url, "#");
        FUZZ_CHECK(Policy::isAuthorization(withoutFragment) == authorization);
        if (parsed->query) {
            FUZZ_CHECK(Policy::isAuthorization(std::string(withoutFragment) +
                                               "&provider=x&redirect_to=&code_challenge=") ==
                       authorization);
        }
    }
    if (!authorization) {
        return 0;
    }

    FUZZ_CHECK(!Policy::isWorkspace(url));
    FUZZ_CHECK(Policy::external(url));
    FUZZ_CHECK(url.starts_with("https://" + std::string(Policy::authorizationHost()) + "/"));
    FUZZ_CHECK(parsed && !parsed->port && !parsed->user);
    FUZZ_CHECK(parsed->path == Policy::authorizePath);
    const auto items = kestrino::queryItems(*parsed);
    FUZZ_CHECK(items.has_value());
    const auto provider = firstValue(*items, "provider");
    FUZZ_CHECK(provider == "google" || provider == "apple");
    FUZZ_CHECK(firstValue(*items, "redirect_to") == Policy::workspace());
    FUZZ_CHECK(firstValue(*items, "code_challenge_method") == "s256");
    FUZZ_CHECK(!firstValue(*items, "code_challenge").value_or("").empty());
    return 0;
}
