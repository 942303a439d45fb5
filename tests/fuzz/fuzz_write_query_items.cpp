// writeQueryItems on any items: the text reads back as the same items, also inside an address.
//
// Input: items separated by line feeds; in each, a tab separates the name from the value and an
// item without a tab is a bare name. A backslash takes the next byte as it is, so names and values
// can hold any byte, tabs and line feeds included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "navigation/QueryItems.h"
#include "navigation/URLComponents.h"

using kestrino::QueryItem;

namespace {

std::vector<QueryItem> itemsOf(std::string_view input) {
    std::vector<QueryItem> items(1);
    for (std::size_t i = 0; i < input.size(); ++i) {
        char c = input[i];
        if (c == '\n') {
            items.emplace_back();
            continue;
        }
        if (c == '\t' && !items.back().value) {
            items.back().value.emplace();
            continue;
        }
        if (c == '\\' && i + 1 < input.size()) {
            c = input[++i];
        }
        std::string& part = items.back().value ? *items.back().value : items.back().name;
        part += c;
    }
    return items;
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<QueryItem> items = itemsOf(kestrino::fuzz::text(data, size));
    const std::string written = kestrino::writeQueryItems(items);

    // Only unreserved bytes, whole escapes and the two separators.
    FUZZ_CHECK(kestrino::fuzz::hasOnlyWholeEscapes(written));
    FUZZ_CHECK(std::all_of(written.begin(), written.end(), [](char c) {
        return isUnreserved(c) || c == '%' || c == '&' || c == '=';
    }));

    const bool valid = std::all_of(items.begin(), items.end(), [](const QueryItem& item) {
        return kestrino::fuzz::isValidUTF8(item.name) &&
               (!item.value || kestrino::fuzz::isValidUTF8(*item.value));
    });
    // A single bare empty name has no text of its own and reads back as no items.
    const bool onlyBareEmptyName = items.size() == 1 && items.front() == QueryItem{};
    const std::optional<std::vector<QueryItem>> expected =
        !valid ? std::nullopt : std::optional(onlyBareEmptyName ? std::vector<QueryItem>{} : items);

    FUZZ_CHECK(kestrino::readQueryItems(written) == expected);
    const std::string address = "https://example.test/p?" + written;
    const auto parsed = kestrino::parseURL(address);
    FUZZ_CHECK(parsed && parsed->query == written);
    FUZZ_CHECK(kestrino::queryItems(address) == expected);
    return 0;
}
