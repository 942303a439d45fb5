#pragma once

#include <optional>
#include <string_view>

// Quick reads of an address's text for the decisions made on every navigation. Each one answers
// exactly as reading the parsed address would, without building it: the policy runs before the
// engine may go on, so it must cost next to nothing.
namespace kestrino::AddressScan {

// What follows `origin` ("scheme://host") when the text starts with it and the host ends there:
// the rest is empty or starts with '/', '?' or '#'. Absent otherwise, which any address on that
// exact origin with no user information and no port never is.
std::optional<std::string_view> afterOrigin(std::string_view text, std::string_view origin);

// True when the rest of an address after its authority is a valid path, optional query and
// optional fragment (RFC 3986: path-abempty [ "?" query ] [ "#" fragment ]).
bool isPathQueryAndFragment(std::string_view rest);

// The path part of such a rest: everything before the first '?' or '#'.
std::string_view pathOf(std::string_view rest);

// True when the percent-decoded path equals `base`, or continues below it with a '/'. One trailing
// slash makes no difference. The path must be valid (isPathQueryAndFragment).
bool decodedPathIsAtOrBelow(std::string_view path, std::string_view base);

// True when the text starts with `scheme` and a ':'; a necessary condition for the parsed address
// to have exactly that scheme.
bool startsWithScheme(std::string_view text, std::string_view scheme);

}  // namespace kestrino::AddressScan
