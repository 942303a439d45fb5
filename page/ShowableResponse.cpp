/*
 * Decides whether a response is shown, from the engine's support for its type and the server's
 * disposition.
 */
#include "page/ShowableResponse.h"

#include <algorithm>

namespace kestrino {

namespace {

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    // Only the first text is folded, so the second must be lower case; differing lengths compare
    // unequal.
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

bool canShowResponse(bool typeSupported, std::optional<std::string_view> dispositionType) {
    if (!typeSupported) {
        return false;
    }
    return !dispositionType || !equalsIgnoringAsciiCase(*dispositionType, "attachment");
}

}  // namespace kestrino
