/*
 * Builds the user agent's application name, treating an empty version like an absent one.
 */
#include "page/UserAgent.h"

namespace kestrino {

std::string userAgentApplicationName(std::optional<std::string_view> version) {
    const std::string_view shown = version && !version->empty() ? *version : "1.0.0";
    return "KestrinoMac/" + std::string(shown);
}

}  // namespace kestrino
