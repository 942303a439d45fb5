/*
 * Judges addresses by their text and keeps no state; the decision for an unnamed frame tries its
 * cases in order, and the first match answers.
 */
#include "navigation/FrameRules.h"

#include "navigation/AddressScan.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/URLComponents.h"

namespace kestrino::FrameRules {

bool hasScheme(const std::string& url, std::string_view scheme) {
    return AddressScan::startsWithScheme(url, scheme) && isURIReference(url);
}

bool staysInTheWindow(const std::string& url) {
    return NavigationPolicy::isWorkspace(url) || hasScheme(url, "blob") || url == "about:blank";
}

bool isFromTheService(const std::optional<std::string>& address) {
    const std::string& origin = NavigationPolicy::origin();
    // A matching prefix is not enough: the next character must be '/', so a longer host name or a
    // port fails.
    return address && address->starts_with(origin) &&
           (address->size() == origin.size() || (*address)[origin.size()] == '/');
}

std::optional<platform::NavigationActionPolicy> decideForUnknownFrame(
    const platform::NavigationAction& action) {
    using Policy = platform::NavigationActionPolicy;
    const std::string& url = *action.requestURL;
    // Comes before the address checks, or a download from a workspace or blob address would get
    // allow.
    if (action.shouldPerformDownload) {
        // A frame's download: its own page's, or one the user asked for.
        return action.userGesture || isFromTheService(action.sourceFrame.requestURL)
                   ? Policy::download
                   : Policy::cancel;
    }
    // Must precede the web test: a workspace address is https too and would wait for its response.
    if (staysInTheWindow(url) || hasScheme(url, "data") || url == "about:srcdoc") {
        return Policy::allow;
    }
    if (hasScheme(url, "http") || hasScheme(url, "https")) {
        return Policy::decideAtResponse;
    }
    // A mailto address, for example, gets no answer after a gesture and cancel without one.
    if (action.userGesture) {
        return std::nullopt;
    }
    return Policy::cancel;
}

}  // namespace kestrino::FrameRules
