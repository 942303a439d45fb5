/*
 * Plain options a caller fills in for Window::beginSavePanel and Window::beginOpenPanel, whose
 * completions deliver the choice.
 */
#pragma once

#include <string>

namespace kestrino::platform {

struct SavePanel {
    std::string title;
    std::string nameFieldStringValue;
    bool canCreateDirectories = false;
};

struct OpenPanel {
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
};

}  // namespace kestrino::platform
