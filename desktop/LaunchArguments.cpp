#include "desktop/LaunchArguments.h"

#include <cstddef>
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
        if (!isAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

// The length of the well-formed UTF-8 sequence at the start of text (no overlong form, no
// surrogate, nothing above U+10FFFF, no NUL), or 0.
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0x01 && lead <= 0x7F) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t index = 2; index < length; ++index) {
        if (byte(index) < 0x80 || byte(index) > 0xBF) {
            return 0;
        }
    }
    return length;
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
            kept.push_back(argument);
        } else if (argument.empty() || argument.front() != '-') {
            kept.push_back(forwardable(argument));
        }
    }
    return kept;
}

}  // namespace kestrino::desktop
