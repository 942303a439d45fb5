#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino::update {

// A release version: dot-separated decimal numbers such as "1.10.2". Parts are compared as
// numbers of any size, and missing trailing parts count as zero, so "1.2" equals "1.2.0" and
// "1.10" is newer than "1.9".
class Version {
public:
    // Refuses anything but digits and single dots between them ("1..2", ".1", "1.", "1.0-beta",
    // "+1" and "" are not versions). At most maxParts parts.
    static std::optional<Version> parse(std::string_view text);

    static constexpr std::size_t maxParts = 16;

    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }

private:
    // Each part without its leading zeros ("007" is "7", "0" is "").
    std::vector<std::string> parts_;
};

}  // namespace kestrino::update
