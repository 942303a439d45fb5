#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrino {

// The application's name in the web view's user agent: "KestrinoMac/" and the short version, or
// "1.0.0" for a build that carries none.
std::string userAgentApplicationName(std::optional<std::string_view> version);

}  // namespace kestrino
