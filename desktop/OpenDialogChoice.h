#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/FileDialogs.h"

namespace kestrino::desktop {

// The files an open dialog hands on: all the person chose where the dialog takes several, the
// first one otherwise; none when cancelled. The engine takes more files than a single-file input
// asked for: never give it more, whatever the dialog returned.
inline std::optional<std::vector<std::filesystem::path>> chosenFiles(
    const platform::OpenDialog& dialog, std::optional<std::vector<std::filesystem::path>> chosen) {
    if (chosen && !dialog.selectMultiple && chosen->size() > 1) {
        chosen->resize(1);
    }
    return chosen;
}

}  // namespace kestrino::desktop
