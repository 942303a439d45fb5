#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Navigation.h"

// The address rules the navigation decisions apply to frames: what the main window may show, what
// counts as the service's own page, and what a navigation whose frame the engine did not name may
// do. Pure functions of the values the platform layer hands in.
namespace kestrino::FrameRules {

// The address has this scheme and is a URI reference at all.
bool hasScheme(const std::string& url, std::string_view scheme);

// What the main frame may show, and so what any frame may load: a workspace address, a blob
// address or about:blank.
bool staysInTheWindow(const std::string& url);

// The address lies on the service's origin (the origin itself or a path below it).
bool isFromTheService(const std::optional<std::string>& address);

// A navigation that may be the main frame's or a sub-frame's. What either may do goes ahead; a
// web address waits for its response, which tells the frame; any other address is taken as the
// main frame's when the user's gesture led to it (no answer: decide as for the main frame) and is
// dropped otherwise. The action must carry an address.
std::optional<platform::NavigationActionPolicy> decideForUnknownFrame(
    const platform::NavigationAction& action);

}  // namespace kestrino::FrameRules
