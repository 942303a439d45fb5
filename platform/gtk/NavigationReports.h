#pragma once

#include <webkit/webkit.h>

#include <optional>
#include <variant>

#include "navigation/NavigationFacts.h"

namespace kestrino::gtk {

// The engine's navigation events turned into the plain values NavigationFacts reads.

// A script in an isolated world of every frame, out of the page's reach, reports the trusted
// events that tell which frame navigates: the top frame's `navigate` events, clicks on links
// aimed at the top frame (from any frame; WebKitGTK 2.52 fires `navigate` for a link only after
// asking about it), and sub-frames' download requests.
inline constexpr const char* navigationReporterWorld = "kestrino-navigation";
inline constexpr const char* navigationReporterHandler = "kestrinoNavigation";
extern const char* const navigationReporterScript;

using NavigationReport = std::variant<NavigateReport, TopLinkClickReport, FrameDownloadReport>;
std::optional<NavigationReport> readNavigationReport(JSCValue* message);

EngineNavigation engineNavigation(WebKitNavigationAction* action, bool newWindow);

// Switches on the Navigation API where this engine has it as an optional feature (WebKitGTK 2.50
// lists it as testable and off); an engine where it is always on has no such switch.
void enableNavigationEvents(WebKitSettings* settings);

}  // namespace kestrino::gtk
