/*
 * Escapes text for use in URLs byte by byte, with no regard to multi-byte characters.
 */
#include "support/PercentEncoding.h"

namespace kestrino {

namespace {

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

void appendPercentEscape(std::string& out, unsigned char byte) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    out += '%';
    // The high four bits come first: 0xE9 gives 'E' (14), then '9'.
    out += hex[byte >> 4U];
    out += hex[byte & 0x0FU];
}

std::string percentEncoded(std::string_view text, std::string_view alsoKept) {
    std::string out;
    // This is the least size needed; each escape adds two more characters.
    out.reserve(text.size());
    for (const char c : text) {
        if (isUnreserved(c) || alsoKept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            appendPercentEscape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

}  // namespace kestrino
