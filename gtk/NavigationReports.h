#pragma once

#include <webkit/webkit.h>

#include <optional>

#include "platform/NavigationEvents.h"

namespace kestrino::gtk {

// The engine's navigation events turned into the platform's plain values.

// A script in an isolated world of every frame, out of the page's reach, reports the trusted
// events that tell which frame navigates and whether the user acted: every frame's `navigate`
// events, clicks on links aimed at the top frame (from any frame; WebKitGTK 2.52 fires `navigate`
// for a link only after asking about it), and the user's activations in each frame.
inline constexpr const char* navigationReporterWorld = "kestrino-navigation";
inline constexpr const char* navigationReporterHandler = "kestrinoNavigation";
extern const char* const navigationReporterScript;

std::optional<platform::NavigationReport> readNavigationReport(JSCValue* message);

platform::EngineNavigation engineNavigation(WebKitNavigationAction* action, bool newWindow);

// Switches on the Navigation API where this engine has it as an optional feature (WebKitGTK 2.50
// lists it as testable and off); an engine where it is always on has no such switch.
void enableNavigationEvents(WebKitSettings* settings);

}  // namespace kestrino::gtk
