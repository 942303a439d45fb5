#pragma once

#include <optional>
#include <string>

namespace kestrino::platform {

// The frame side of a navigation, as far as the engine lets the platform layer know it.
struct FrameInfo {
    std::optional<std::string> requestURL;  // the address the frame shows, absent if unknown
    bool isMainFrame = false;
};

struct NavigationAction {
    std::optional<std::string> requestURL;  // absent when the request has no address
    FrameInfo sourceFrame;
    std::optional<FrameInfo> targetFrame;  // absent: the page asked for a new window
    bool shouldPerformDownload = false;    // the link carried the download attribute
};

enum class NavigationActionPolicy { cancel, allow, download };

struct NavigationResponse {
    bool canShowMIMEType = false;
    bool isForMainFrame = false;
};

enum class NavigationResponsePolicy { cancel, allow, download };

struct NavigationError {
    // Codes in the platform-neutral numbering the controller reads.
    static constexpr long cancelled = -999;
    static constexpr long timedOut = -1001;
    static constexpr long frameLoadInterrupted = 102;

    long code = 0;
    std::string description;
};

}  // namespace kestrino::platform
