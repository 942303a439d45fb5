#pragma once

#include <chrono>
#include <string>

namespace kestrino::platform {

// A page load that Kestrino starts itself, cached by the protocol's own rules.
struct URLRequest {
    std::string url;
    // The engine has no load timeout of its own; every load Kestrino starts has this one.
    std::chrono::seconds timeoutInterval{60};
};

}  // namespace kestrino::platform
