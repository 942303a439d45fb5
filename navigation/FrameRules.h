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

// A blob the service's own origin made: its address names that origin.
bool isServiceBlob(const std::string& url);

// What the main frame may show: a workspace address, a blob of the service's origin, or
// about:blank (which only the workspace page or the application itself may load there).
bool staysInTheWindow(const std::string& url);

// The address lies on the service's origin (the origin itself or a path below it).
bool isFromTheService(const std::optional<std::string>& address);

// A navigation whose frame and initiator are not known, treated as the least trusted thing it
// could be: a cross-site frame's. What such a frame may load inside itself goes ahead or waits for
// its response, which tells the frame; no request leaves for the service's own origin unless the
// engine names a document of that origin as its initiator; nothing is handed to another program.
platform::NavigationActionPolicy decideForUnknownFrame(const platform::NavigationAction& action);

}  // namespace kestrino::FrameRules
