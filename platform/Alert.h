#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrino::platform {

// Which button answered an alert, by position: the first added, then the second. An alert
// without buttons shows one default button, which answers as the first.
enum class AlertAnswer { firstButton, secondButton };

// An alert, made fresh for each use.
struct Alert {
    std::string heading;
    std::string body;
    std::vector<std::string> buttons;
    // The button Escape gives, by position: the safe choice. The first unless said otherwise.
    std::size_t escapeButton = 0;
};

}  // namespace kestrino::platform
