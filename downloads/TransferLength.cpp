/*
 * Compares the bytes received with the announced length, and accepts the transfer when that
 * comparison would mean nothing.
 */
#include "downloads/TransferLength.h"

#include <algorithm>
#include <cctype>

namespace kestrino {

namespace {

// Ignores surrounding spaces, tabs and letter case, so " Identity " matches; an empty or blank
// value counts as unencoded.
bool isIdentity(std::string_view coding) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!coding.empty() && isSpace(coding.front())) {
        coding.remove_prefix(1);
    }
    while (!coding.empty() && isSpace(coding.back())) {
        coding.remove_suffix(1);
    }
    constexpr std::string_view identity = "identity";
    return coding.empty() || std::equal(coding.begin(), coding.end(), identity.begin(),
                                        identity.end(), [](char a, char b) {
                                            // tolower is undefined for negative values, which a
                                            // plain char may hold.
                                            return std::tolower(static_cast<unsigned char>(a)) == b;
                                        });
}

}  // namespace

bool receivedWholeBody(std::uint64_t announcedLength, std::string_view contentEncoding,
                       std::uint64_t received) {
    if (announcedLength == 0 || !isIdentity(contentEncoding)) {
        return true;  // nothing to measure against
    }
    // With 100 bytes announced, 99 fail while 100 or more pass.
    return received >= announcedLength;
}

}  // namespace kestrino
