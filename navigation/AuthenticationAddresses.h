#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The addresses of an authentication. The workspace page starts it by navigating to an authorize
// address of the hosted authentication service; the application recognises that address, wraps
// it into the service's bridge page for the system's web-authentication session, and turns the
// session's callback into a workspace address carrying the result. Each function accepts one
// exact shape and answers false or absent for anything else. Comparisons are exact, as in
// NavigationPolicy.h.
namespace kestrino::NavigationPolicy {

// The host of the hosted authentication service (a build setting).
std::string_view authorizationHost();
inline constexpr std::string_view authorizePath = "/auth/v1/authorize";
// "google", "apple", in this order.
std::span<const std::string_view> authorizationProviders();
// origin() + "/kestrino/native-auth.html".
const std::string& bridgePage();

// The host of callback addresses on callbackScheme.
inline constexpr std::string_view callbackHost = "oauth";
// "code", "error", "error_description", "error_code": the only items a callback may carry.
std::span<const std::string_view> returnItemNames();
inline constexpr std::size_t mostReturnedItems = 4;
// In user-perceived characters (grapheme clusters); a value of 2048 or more is refused.
inline constexpr std::size_t longestReturnedValue = 2047;
// In bytes of its decoded UTF-8 as well: one character may hold any number of combining marks,
// so the count of characters alone bounds nothing. A value longer than 2048 bytes is refused.
inline constexpr std::size_t longestReturnedValueBytes = 2048;

// An https address on authorizationHost() at authorizePath, with no port and no user
// information, whose first "provider" item is one of authorizationProviders(), whose first
// "redirect_to" is exactly workspace(), whose first "code_challenge_method" is "s256" and whose
// first "code_challenge" is not empty. Other items and the fragment do not count.
bool isAuthorization(std::string_view url);

// bridgePage() with the single item "authorize" holding the whole text of url; absent unless
// isAuthorization(url).
std::optional<std::string> authBridge(std::string_view url);

// For a callback kestrino://oauth?... with no port or user information and one to
// mostReturnedItems items, each name once and from returnItemNames(), values shorter than 2048
// characters and at most 2048 bytes long, and a "code" or "error" among them: workspace() carrying
// the same items in the same order. The callback's path and fragment are neither examined nor
// carried. Absent otherwise.
std::optional<std::string> authReturn(std::string_view url);

}  // namespace kestrino::NavigationPolicy
