// readQueryItems on any query text: every item is kept, decoded, valid UTF-8, and written back
// to the same items.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "navigation/QueryItems.h"

using kestrino::QueryItem;

// Splits the query twice, by readQueryItems and by the independent splitter, then writes the items
// out and reads them again. The properties below also cover text with broken escapes, which the
// comparison with the splitter leaves out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query = kestrino::fuzz::text(data, size);
    const std::optional<std::vector<QueryItem>> items = kestrino::readQueryItems(query);

    if (kestrino::fuzz::hasOnlyWholeEscapes(query)) {
        // Decoded independently: the items are these exactly, unless one is not UTF-8.
        const std::vector<QueryItem> expected = kestrino::fuzz::splitQuery(query);
        const bool valid = std::all_of(expected.begin(), expected.end(), [](const QueryItem& item) {
            return kestrino::fuzz::isValidUTF8(item.name) &&
                   (!item.value || kestrino::fuzz::isValidUTF8(*item.value));
        });
        // One item that is not UTF-8 makes the whole reading fail; it is not dropped from an
        // otherwise good list.
        FUZZ_CHECK(valid ? items == expected : !items);
    }
    if (!items) {
        return 0;
    }

    const auto ampersands = static_cast<std::size_t>(std::count(query.begin(), query.end(), '&'));
    // The empty query needs its own branch: it has no ampersand, yet gives no item instead of one.
    // "a&&b" must give three, the middle one with an empty name.
    FUZZ_CHECK(items->size() == (query.empty() ? 0 : ampersands + 1));
    for (const QueryItem& item : *items) {
        FUZZ_CHECK(kestrino::fuzz::isValidUTF8(item.name));
        FUZZ_CHECK(!item.value || kestrino::fuzz::isValidUTF8(*item.value));
    }

    const std::string written = kestrino::writeQueryItems(*items);
    const bool onlyBareEmptyName = items->size() == 1 && items->front() == QueryItem{};
    const auto reread = kestrino::readQueryItems(written);
    // An item with an empty name and no value is written as empty text, so alone it reads back as
    // an empty list.
    FUZZ_CHECK(onlyBareEmptyName ? reread == std::vector<QueryItem>{} : reread == items);
    return 0;
}
