#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "navigation/URLComponents.h"

// The one place that decides what an address is: a page of the workspace that stays in the main
// web view, an address the system may open outside the application, or the workspace page asking
// to abandon an authentication. Everything here is a constant or a pure function, so it can be
// used before any window exists.
//
// Addresses come in as text and are read with parseURL; text that does not parse is treated as
// no address at all. Every comparison is exact and case-sensitive: nothing is lower-cased,
// trimmed or normalised first.
namespace kestrino::NavigationPolicy {

// "https://" followed by the service host: no port, no path, no trailing slash.
const std::string& origin();
// origin() + "/app/kestrino".
const std::string& workspace();
// origin() + "/app/kestrino?native_auth=cancel": where the workspace page navigates when the user
// gives up an authentication that runs outside the application.
const std::string& authenticationCancellation();

// The scheme on which the authentication result comes back.
inline constexpr std::string_view callbackScheme = "kestrino";

// "http", "https", "mailto", in this order.
std::span<const std::string_view> externalSchemes();

// An https address on the service host with no port and no user information whose path is
// "/app/kestrino" or lies below it. Query and fragment are not looked at.
bool isWorkspace(std::string_view url);
// The same rule for an address already parsed.
bool isWorkspace(const URLComponents& url);

// The scheme is one of externalSchemes(); nothing else about the address counts.
bool external(std::string_view url);

// The script that tells the workspace page the application is in front again; absent unless the
// application is ready and the address shown is a workspace address.
std::optional<std::string> nativeResumeScript(std::optional<std::string_view> address,
                                              bool applicationIsReady);

// Only the workspace page itself, navigating its own top-level frame to exactly the cancellation
// address, may abandon an authentication.
bool canCancelAuthentication(std::string_view url, std::optional<std::string_view> source,
                             bool sourceIsMainFrame, bool targetIsMainFrame);

}  // namespace kestrino::NavigationPolicy
