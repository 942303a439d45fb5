#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrino {

// The parts of an address exactly as it was written (RFC 3986, nothing normalised), so that the
// address policy can compare them byte for byte. An absent part and an empty one differ:
// "https://h:" states an empty port, "https://h?" an empty query.
struct URLComponents {
    std::optional<std::string> scheme;  // without the ':'
    // Present whenever the address carries user information, even an empty one ("https://@h").
    // The password is present only when that information holds a ':'. Both are as written.
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;  // as written; an IPv6 literal without its brackets
    std::optional<std::string> port;  // present only when written, ":443" included
    // Percent-decoded ('+' stays '+'), with one trailing slash removed unless the path is just
    // "/". Empty when the address has no path.
    std::string path;
    std::optional<std::string> query;     // without the '?', still percent-encoded
    std::optional<std::string> fragment;  // without the '#', still percent-encoded
    std::string absoluteString;           // the complete text that was parsed

    bool operator==(const URLComponents&) const = default;
};

// Absent when the text is not an RFC 3986 URI reference (a space, a bad percent escape, ...).
// Relative references parse too; they simply have no scheme.
std::optional<URLComponents> parseURL(std::string_view text);

// True exactly when parseURL(text) would give an address; builds none of its parts.
bool isURIReference(std::string_view text);

}  // namespace kestrino
