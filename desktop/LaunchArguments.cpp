/*
 * Filters a launch's argument list in one pass and keeps its order: the first entry goes through
 * unchanged, later ones are dropped when they begin with "-" and otherwise pass through
 * forwardable. That helper returns an argument whole unless it starts with a URI scheme; an
 * address is walked sequence by sequence, and only what sequenceLength rejects is escaped.
 */
#include "desktop/LaunchArguments.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/PercentEncoding.h"

namespace kestrino::desktop {

namespace {

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":".
bool beginsWithScheme(std::string_view text) {
    if (text.empty() || !isAsciiAlpha(text.front())) {
        return false;
    }
    for (const char c : text) {
        if (c == ':') {
            return true;
        }
        // A character no scheme may hold ends the search before any later colon counts: "a/b:c"
        // stops at the slash and stays a file name.
        if (!isAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

// The length of the well-formed UTF-8 sequence at the start of text, or 0: ICU's U8_NEXT
// reports overlong forms, surrogates, code points above U+10FFFF and truncated sequences as
// negative code points; NUL is no D-Bus string's either.
std::size_t sequenceLength(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // Four bytes is the longest UTF-8 sequence, so the cap hides nothing and keeps the size within
    // int32_t. The text must not be empty, as U8_NEXT reads its first byte unchecked.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 4));
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    U8_NEXT(bytes, offset, length, codePoint);
    return codePoint > 0 ? static_cast<std::size_t>(offset) : 0;
}

std::string forwardable(const std::string& argument) {
    if (!beginsWithScheme(argument)) {
        return argument;
    }
    std::string text;
    const std::string_view rest(argument);
    for (std::size_t index = 0; index < rest.size();) {
        if (const std::size_t length = sequenceLength(rest.substr(index))) {
            text.append(rest.substr(index, length));
            index += length;
            continue;
        }
        // Only one byte is consumed, so a valid character right after a stray byte is still read
        // as itself. A "%" is plain ASCII and was copied above, so existing escapes are not
        // escaped twice.
        appendPercentEscape(text, static_cast<unsigned char>(rest[index]));
        ++index;
    }
    return text;
}

}  // namespace

std::vector<std::string> forwardedArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (index == 0) {
            // Kept even when empty or beginning with "-".
            kept.push_back(argument);
        } else if (argument.empty() || argument.front() != '-') {
            kept.push_back(forwardable(argument));
        }
    }
    return kept;
}

}  // namespace kestrino::desktop
