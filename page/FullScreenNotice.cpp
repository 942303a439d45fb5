/*
 * Turns the reports of one full-screen change into the host that the notice names, and that host
 * into its text. One report is chosen, its address is reduced to a host, and an empty result
 * travels on as "no site".
 */
#include "page/FullScreenNotice.h"

#include <algorithm>
#include <string_view>

#include "navigation/URLComponents.h"
#include "page/PageTexts.h"

namespace kestrino::FullScreenNotice {

namespace {

// The host of an http(s) address or origin, and of a blob: address made by one.
std::string hostOf(std::string_view address) {
    // The maker's address follows this prefix directly, so with it removed the parser sees that
    // address's own scheme and host.
    constexpr std::string_view blob = "blob:";
    if (address.substr(0, blob.size()) == blob) {
        address.remove_prefix(blob.size());
    }
    const auto parsed = parseURL(address);
    if (!parsed || !parsed->scheme || !parsed->host || parsed->host->empty()) {
        return "";
    }
    if (*parsed->scheme != "https" && *parsed->scheme != "http") {
        return "";
    }
    if (parsed->port && !parsed->port->empty()) {
        return *parsed->host + ":" + *parsed->port;
    }
    return *parsed->host;
}

}  // namespace

std::string site(const std::vector<Report>& reports) {
    // On equal depths the earliest report wins: depths 0, 2, 2 pick the second.
    const auto deepest = std::max_element(
        reports.begin(), reports.end(),
        [](const Report& left, const Report& right) { return left.depth < right.depth; });
    if (deepest == reports.end()) {
        return "";
    }
    return hostOf(deepest->frameElement ? deepest->frameAddress : deepest->origin);
}

std::string text(const std::string& site) {
    return PageTexts::fullScreenNotice(site);
}

}  // namespace kestrino::FullScreenNotice
