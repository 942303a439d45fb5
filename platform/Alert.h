#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrino::platform {

// An alert, made fresh for each use. Buttons answer by position: the first added is 1000, the
// second 1001. Without buttons one default button is shown.
struct Alert {
    static constexpr int firstButton = 1000;
    static constexpr int secondButton = 1001;

    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    // The button Escape gives, by position: the safe choice. The first unless said otherwise.
    std::size_t escapeButton = 0;
};

}  // namespace kestrino::platform
