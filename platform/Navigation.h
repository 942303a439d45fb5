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
    bool downloadRequested = false;        // the link carried the download attribute
    bool userGesture = false;              // a real click or key of the user led to it
    // The engine did not tell whether the main frame or a sub-frame navigates (targetFrame then
    // says a sub-frame). Answered with decideAtResponse, the navigation is asked about again with
    // the frame known, when its response arrives; its request has left by then.
    bool targetFrameUnknown = false;
    // A redirect of the main frame whose first request left before its frame was known: the
    // first address of the chain, which the rules see before the redirect's own.
    std::optional<std::string> redirectedFrom;
    // The application itself asked for it: its own load, reload or history move.
    bool byApplication = false;

    // The engine told, or the facts show, that the main frame navigates.
    bool targetsMainFrame() const {
        return targetFrame && targetFrame->isMainFrame && !targetFrameUnknown;
    }
};

enum class NavigationActionPolicy { cancel, allow, download, decideAtResponse };

enum class NavigationResponsePolicy { cancel, allow, download };

// Why a load or a transfer stopped, in the cases the controller tells apart.
enum class NavigationFailure {
    cancelled,  // stopped or replaced by the engine or the user: nothing to show
    timedOut,   // outlived its time-out
    failed,     // any other failure
};

struct NavigationError {
    NavigationFailure failure = NavigationFailure::failed;
};

}  // namespace kestrino::platform
