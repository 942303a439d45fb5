#include "navigation/AddressScan.h"

#include <array>
#include <cstddef>

namespace kestrino::AddressScan {

namespace {

// RFC 3986's pchar without pct-encoded (unreserved, sub-delims, ':' and '@'), and the '/' that
// separates segments and may stand in a query or fragment.
constexpr std::array<bool, 256> plainCharacters = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 'a'; c <= 'z'; ++c) {
        table[c] = true;
    }
    for (std::size_t c = 'A'; c <= 'Z'; ++c) {
        table[c] = true;
    }
    for (std::size_t c = '0'; c <= '9'; ++c) {
        table[c] = true;
    }
    for (const char c : std::string_view("-._~!$&'()*+,;=:@/")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

bool isPlain(char c) {
    return plainCharacters[static_cast<unsigned char>(c)];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::string_view> afterOrigin(std::string_view text, std::string_view origin) {
    if (!text.starts_with(origin)) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(origin.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
        return std::nullopt;
    }
    return rest;
}

bool isPathQueryAndFragment(std::string_view rest) {
    enum class Part { path, query, fragment } part = Part::path;
    const std::size_t size = rest.size();
    std::size_t i = 0;
    while (i < size) {
        // Most of any address is plain characters; they are skipped in the tightest loop.
        while (i < size && isPlain(rest[i])) {
            ++i;
        }
        if (i == size) {
            break;
        }
        const char c = rest[i];
        if (c == '%') {
            if (i + 2 >= size || hexValue(rest[i + 1]) < 0 || hexValue(rest[i + 2]) < 0) {
                return false;
            }
            i += 3;
        } else if (c == '?') {
            // The first '?' starts the query; later ones are part of the query or fragment.
            if (part == Part::path) {
                part = Part::query;
            }
            ++i;
        } else if (c == '#' && part != Part::fragment) {
            part = Part::fragment;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

std::string_view pathOf(std::string_view rest) {
    return rest.substr(0, rest.find_first_of("?#"));
}

bool decodedPathIsAtOrBelow(std::string_view path, std::string_view base) {
    std::size_t matched = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%' && i + 2 < path.size()) {
            c = static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            i += 2;
        }
        if (matched == base.size()) {
            // Whatever lies below starts with a separator; a lone trailing slash counts as none.
            return c == '/';
        }
        if (c != base[matched]) {
            return false;
        }
        ++matched;
    }
    return matched == base.size();
}

bool startsWithScheme(std::string_view text, std::string_view scheme) {
    return text.size() > scheme.size() && text.starts_with(scheme) && text[scheme.size()] == ':';
}

}  // namespace kestrino::AddressScan
