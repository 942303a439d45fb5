#include "navigation/QueryItems.h"

#include <unicode/utf8.h>
#include <uriparser/Uri.h>

#include <algorithm>
#include <cstdint>

#include "support/PercentEncoding.h"

namespace kestrino {

namespace {

std::string percentDecoded(std::string_view text) {
    // uriparser stops at a NUL byte, which would drop the rest of the text: each stretch between
    // NUL bytes is decoded on its own and the NULs are kept.
    std::string decoded;
    std::size_t start = 0;
    while (true) {
        const std::size_t nul = text.find('\0', start);
        std::string stretch(text.substr(start, nul == std::string_view::npos ? nul : nul - start));
        if (!stretch.empty()) {
            // Decoding only shrinks the text; the returned end gives the new length, so a decoded
            // %00 stays a byte of the text instead of ending it.
            const char* end = uriUnescapeInPlaceExA(stretch.data(), URI_FALSE, URI_BR_DONT_TOUCH);
            stretch.erase(stretch.begin() + (end - stretch.data()), stretch.end());
        }
        decoded += stretch;
        if (nul == std::string_view::npos) {
            return decoded;
        }
        decoded += '\0';
        start = nul + 1;
    }
}

// Strict well-formedness: U8_NEXT reports overlong forms, surrogates, code points above
// U+10FFFF and truncated sequences as negative code points.
bool isValidUTF8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 codePoint = 0;
        U8_NEXT(bytes, offset, length, codePoint);
        if (codePoint < 0) {
            return false;
        }
    }
    return true;
}

void appendEncoded(std::string& out, std::string_view text, PlusSign plus) {
    out += percentEncoded(text, plus == PlusSign::kept ? "+" : "");
}

}  // namespace

std::optional<std::vector<QueryItem>> readQueryItems(std::string_view query) {
    std::vector<QueryItem> items;
    if (query.empty()) {
        return items;
    }
    // uriparser's own query splitter drops empty items, which would hide them from the item
    // count and the name checks, so the query is split here.
    std::size_t start = 0;
    while (true) {
        const std::size_t ampersand = query.find('&', start);
        const std::string_view item =
            query.substr(start, ampersand == std::string_view::npos ? std::string_view::npos
                                                                    : ampersand - start);
        const std::size_t equals = item.find('=');

        QueryItem decoded{percentDecoded(item.substr(0, equals)), std::nullopt};
        if (!isValidUTF8(decoded.name)) {
            return std::nullopt;
        }
        if (equals != std::string_view::npos) {
            decoded.value = percentDecoded(item.substr(equals + 1));
            if (!isValidUTF8(*decoded.value)) {
                return std::nullopt;
            }
        }
        items.push_back(std::move(decoded));

        if (ampersand == std::string_view::npos) {
            break;
        }
        start = ampersand + 1;
    }
    return items;
}

std::optional<std::vector<QueryItem>> queryItems(const URLComponents& url) {
    if (!url.query) {
        return std::nullopt;
    }
    return readQueryItems(*url.query);
}

std::optional<std::vector<QueryItem>> queryItems(std::string_view url) {
    const auto parsed = parseURL(url);
    if (!parsed) {
        return std::nullopt;
    }
    return queryItems(*parsed);
}

const QueryItem* firstItem(std::span<const QueryItem> items, std::string_view name) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [name](const QueryItem& item) { return item.name == name; });
    return found == items.end() ? nullptr : &*found;
}

std::string writeQueryItems(std::span<const QueryItem> items, PlusSign plus) {
    std::string query;
    bool first = true;
    for (const QueryItem& item : items) {
        if (!first) {
            query += '&';
        }
        first = false;
        appendEncoded(query, item.name, plus);
        if (item.value) {
            query += '=';
            appendEncoded(query, *item.value, plus);
        }
    }
    return query;
}

}  // namespace kestrino
