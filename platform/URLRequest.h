#pragma once

#include <chrono>
#include <string>

namespace kestrino::platform {

enum class RequestCachePolicy {
    useProtocolCachePolicy = 0,  // the protocol's own caching rules
};

// A page load that Kestrino starts itself.
struct URLRequest {
    std::string url;
    RequestCachePolicy cachePolicy = RequestCachePolicy::useProtocolCachePolicy;
    std::chrono::seconds timeoutInterval{60};
};

}  // namespace kestrino::platform
