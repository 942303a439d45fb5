#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrino::platform {

// The user defaults: small named values grouped under a name, kept across launches.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<std::string> string(std::string_view group,
                                              std::string_view key) const = 0;
    virtual void setString(std::string_view group, std::string_view key,
                           std::string_view value) = 0;
};

}  // namespace kestrino::platform
