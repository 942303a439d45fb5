#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Alert.h"

// How an alert's buttons become a message dialog's responses: which one Return gives, which one
// Escape (or closing the dialog) gives, and the answer each reports. Only the standard library
// here, so the unit tests can check every alert of the application without a display;
// presentAlert hands the result to the toolkit.
namespace kestrino::desktop {

struct AlertResponses {
    std::vector<std::string> labels;  // left to right
    std::size_t defaultResponse = 0;  // Return
    std::size_t closeResponse = 0;    // Escape and closing the dialog
};

inline AlertResponses alertResponses(const platform::Alert& alert) {
    AlertResponses responses;
    responses.labels = alert.buttons;
    if (responses.labels.empty()) {
        // An alert without buttons of its own shows one default button.
        responses.labels.emplace_back("OK");
    }
    responses.closeResponse = alert.escapeButton < responses.labels.size() ? alert.escapeButton : 0;
    return responses;
}

// The answer the alert's completion receives for the response at this position. Alerts have at
// most two buttons.
inline platform::AlertAnswer alertAnswer(std::size_t response) {
    return response == 0 ? platform::AlertAnswer::firstButton : platform::AlertAnswer::secondButton;
}

}  // namespace kestrino::desktop
