/*
 * Parses and orders versions whose parts stay digit strings, so no part can overflow an integer.
 * parse strips leading zeros, and operator<=> relies on that when it compares lengths before
 * digits. Equality goes through the same comparison, so the two agree.
 */
#include "updater/Version.h"

#include <algorithm>

namespace kestrino::update {

std::optional<Version> Version::parse(std::string_view text) {
    Version version;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        // An empty part covers "", ".1", "1..2" and "1."; a seventeenth part is refused before it
        // is stored.
        if (part.empty() || version.parts_.size() == maxParts ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        // "007" keeps "7"; "000" has no other digit and becomes "".
        const std::size_t significant = std::min(part.find_first_not_of('0'), part.size());
        version.parts_.emplace_back(part.substr(significant));
        if (dot == text.size()) {
            return version;
        }
        start = dot + 1;
    }
}

std::strong_ordering Version::operator<=>(const Version& other) const {
    const std::size_t count = std::max(parts_.size(), other.parts_.size());
    // Stands in for missing parts, in the form parse stores 0.
    static const std::string zero;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& mine = index < parts_.size() ? parts_[index] : zero;
        const std::string& theirs = index < other.parts_.size() ? other.parts_[index] : zero;
        // Without leading zeros, a longer run of digits is the larger number.
        if (mine.size() != theirs.size()) {
            // "10" against "9": two digits beat one.
            return mine.size() <=> theirs.size();
        }
        if (const auto order = mine.compare(theirs); order != 0) {
            return order <=> 0;
        }
    }
    return std::strong_ordering::equal;
}

}  // namespace kestrino::update
