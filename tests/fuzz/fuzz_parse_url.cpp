// parseURL on any text: the parts it reports are where the text has them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "navigation/URLComponents.h"

using kestrino::URLComponents;
using kestrino::fuzz::before;

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kestrino::fuzz::text(data, size);
    const std::optional<URLComponents> url = kestrino::parseURL(text);
    FUZZ_CHECK(kestrino::isURIReference(text) == url.has_value());
    if (!url) {
        return 0;
    }

    FUZZ_CHECK(url->absoluteString == text);
    // A NUL or a space is never part of an address.
    FUZZ_CHECK(!contains(text, std::string_view("\0", 1)) && !contains(text, " "));

    if (url->scheme) {
        FUZZ_CHECK(!url->scheme->empty());
        FUZZ_CHECK(text.starts_with(*url->scheme + ":"));
    }
    FUZZ_CHECK(!url->password || url->user);
    if (url->user) {
        FUZZ_CHECK(url->host);
        const std::string userInfo = *url->user + (url->password ? ":" + *url->password : "");
        FUZZ_CHECK(contains(text, "//" + userInfo + "@"));
    }
    if (url->port) {
        FUZZ_CHECK(url->host);
        FUZZ_CHECK(contains(text, ":" + *url->port));
    }
    if (url->host) {
        FUZZ_CHECK(contains(before(text, "?#"), "//"));
        FUZZ_CHECK(contains(text, *url->host));
    }
    if (url->query) {
        FUZZ_CHECK(contains(text, "?" + *url->query));
        FUZZ_CHECK(!contains(*url->query, "#"));
    }
    if (url->fragment) {
        FUZZ_CHECK(text.ends_with("#" + *url->fragment));
        FUZZ_CHECK(!contains(*url->fragment, "#"));
    }
    // One trailing slash is removed, except from the root path.
    FUZZ_CHECK(url->path.size() <= 1 || url->path.back() != '/' ||
               before(text, "?#").ends_with("//") || contains(before(text, "?#"), "%2"));

    // Cutting the fragment, then the query, off the text leaves the other parts as they were.
    if (url->fragment) {
        const std::string_view withoutFragment = before(text, "#");
        URLComponents expected = *url;
        expected.fragment.reset();
        expected.absoluteString = std::string(withoutFragment);
        FUZZ_CHECK(kestrino::parseURL(withoutFragment) == expected);
    }
    if (url->query) {
        const std::string_view withoutQuery = before(text, "?#");
        URLComponents expected = *url;
        expected.query.reset();
        expected.fragment.reset();
        expected.absoluteString = std::string(withoutQuery);
        FUZZ_CHECK(kestrino::parseURL(withoutQuery) == expected);
    }
    return 0;
}
