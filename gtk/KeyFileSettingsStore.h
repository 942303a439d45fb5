#pragma once

#include <string>

#include "gtk/GObjectPtr.h"
#include "platform/SettingsStore.h"

namespace kestrino::gtk {

// The user defaults as a key file under the XDG configuration directory, written atomically on
// every change so that a crash never leaves half a file.
class KeyFileSettingsStore final : public platform::SettingsStore {
public:
    explicit KeyFileSettingsStore(std::string path);

    std::optional<std::string> string(std::string_view group, std::string_view key) const override;
    void setString(std::string_view group, std::string_view key, std::string_view value) override;

private:
    void save() const;

    std::string path_;
    GKeyFilePtr file_;
};

}  // namespace kestrino::gtk
