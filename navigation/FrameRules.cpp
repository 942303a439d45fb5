#include "navigation/FrameRules.h"

#include "navigation/AddressScan.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/URLComponents.h"

namespace kestrino::FrameRules {

bool hasScheme(const std::string& url, std::string_view scheme) {
    return AddressScan::startsWithScheme(url, scheme) && isURIReference(url);
}

bool isServiceBlob(const std::string& url) {
    // The engine writes a blob's address as "blob:" and the origin that made it.
    constexpr std::string_view prefix = "blob:";
    if (!url.starts_with(prefix) || !hasScheme(url, "blob")) {
        return false;
    }
    const std::string inner = url.substr(prefix.size());
    const std::string& origin = NavigationPolicy::origin();
    return inner.starts_with(origin) && inner.size() > origin.size() && inner[origin.size()] == '/';
}

bool staysInTheWindow(const std::string& url) {
    return NavigationPolicy::isWorkspace(url) || isServiceBlob(url) || url == "about:blank";
}

bool isFromTheService(const std::optional<std::string>& address) {
    const std::string& origin = NavigationPolicy::origin();
    // A matching prefix is not enough: the next character must be '/', so a longer host name or a
    // port fails.
    return address && address->starts_with(origin) &&
           (address->size() == origin.size() || (*address)[origin.size()] == '/');
}

platform::NavigationActionPolicy decideForUnknownFrame(const platform::NavigationAction& action) {
    using Policy = platform::NavigationActionPolicy;
    const std::string& url = *action.requestURL;
    if (action.downloadRequested) {
        // A frame's download: one its own page started. A gesture is checked when the file
        // arrives, against the user's activations.
        return Policy::download;
    }
    if (url == "about:srcdoc" || isServiceBlob(url)) {
        return Policy::allow;
    }
    if (hasScheme(url, "http") || hasScheme(url, "https")) {
        // The Referer is the initiator's address or origin, which no page can make another
        // origin's: without one of the service's, this may be a cross-site frame moving the top
        // to the service (spending the user's cookies on a page of its choosing).
        if (isFromTheService(url) && !isFromTheService(action.sourceFrame.requestURL)) {
            return Policy::cancel;
        }
        return Policy::decideAtResponse;
    }
    if (hasScheme(url, "blob") || hasScheme(url, "data")) {
        // A frame's own document, or a frame's page pushed into the main window: the response
        // tells which.
        return Policy::decideAtResponse;
    }
    // about:blank, mail and anything else: a frame that navigates itself is reported by its own
    // trusted event; without one, this may be a frame blanking the top or reaching for the mail
    // client.
    return Policy::cancel;
}

}  // namespace kestrino::FrameRules
