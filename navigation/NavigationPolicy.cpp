#include "navigation/NavigationPolicy.h"

#include <algorithm>
#include <array>

#include "kestrino/BuildSettings.h"
#include "navigation/AddressScan.h"
#include "navigation/URLComponents.h"

namespace kestrino::NavigationPolicy {

namespace {

constexpr std::string_view workspacePath = "/app/kestrino";
constexpr std::string_view resumeScript =
    "window.dispatchEvent(new Event('kestrino:native-resume'));";
constexpr std::array<std::string_view, 3> externalSchemeList{"http", "https", "mailto"};

struct Addresses {
    std::string origin;
    std::string workspace;
    std::string authenticationCancellation;
    // The host as the parsed origin reports it. The build refuses host settings that do not form
    // a valid origin; should one slip through anyway this stays absent and nothing counts as the
    // workspace, which keeps the web view from trusting any page.
    std::optional<std::string> serviceHost;
};

const Addresses& addresses() {
    static const Addresses value = [] {
        Addresses built;
        built.origin = "https://" + std::string(build::serviceHost);
        built.workspace = built.origin + std::string(workspacePath);
        built.authenticationCancellation = built.workspace + "?native_auth=cancel";
        if (const auto parsed = parseURL(built.origin);
            parsed && parsed->host && !parsed->host->empty()) {
            built.serviceHost = parsed->host;
        }
        return built;
    }();
    return value;
}

}  // namespace

const std::string& origin() {
    return addresses().origin;
}

const std::string& workspace() {
    return addresses().workspace;
}

const std::string& authenticationCancellation() {
    return addresses().authenticationCancellation;
}

std::span<const std::string_view> externalSchemes() {
    return externalSchemeList;
}

bool isWorkspace(const URLComponents& url) {
    const auto& serviceHost = addresses().serviceHost;
    if (url.scheme != "https") {
        return false;
    }
    if (!serviceHost || url.host != *serviceHost) {
        return false;
    }
    if (url.port || url.user || url.password) {
        return false;
    }
    return url.path == workspacePath ||
           (url.path.starts_with(workspacePath) && url.path.size() > workspacePath.size() &&
            url.path[workspacePath.size()] == '/');
}

// Read straight from the text: an https address on the service host with no user information
// and no port starts with the origin itself, and what follows it is only path, query and fragment.
bool isWorkspace(std::string_view url) {
    if (!addresses().serviceHost) {
        return false;
    }
    const auto rest = AddressScan::afterOrigin(url, origin());
    return rest && AddressScan::isPathQueryAndFragment(*rest) &&
           AddressScan::decodedPathIsAtOrBelow(AddressScan::pathOf(*rest), workspacePath);
}

bool external(std::string_view url) {
    // A parsed scheme is the text before the first ':', so the scheme is checked first and the
    // whole address is read only when it could count.
    const bool schemeCounts = std::any_of(
        externalSchemeList.begin(), externalSchemeList.end(),
        [&](std::string_view scheme) { return AddressScan::startsWithScheme(url, scheme); });
    return schemeCounts && isURIReference(url);
}

std::optional<std::string> nativeResumeScript(std::optional<std::string_view> address,
                                              bool applicationIsReady) {
    if (!applicationIsReady || !address || !isWorkspace(*address)) {
        return std::nullopt;
    }
    return std::string(resumeScript);
}

bool canCancelAuthentication(std::string_view url, std::optional<std::string_view> source,
                             bool sourceIsMainFrame, bool targetIsMainFrame) {
    // The absolute text of a parsed address is the text itself, and the cancellation address
    // parses, so comparing the text is the same as comparing the parsed address.
    if (url != authenticationCancellation()) {
        return false;
    }
    if (!sourceIsMainFrame || !targetIsMainFrame) {
        return false;
    }
    return source && isWorkspace(*source);
}

}  // namespace kestrino::NavigationPolicy
