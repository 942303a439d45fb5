/*
 * Carries the options of a save and an open file dialog as plain values; every permission starts
 * out refused.
 */
#pragma once

#include <string>

namespace kestrino::platform {

struct SaveDialog {
    std::string title;
    std::string nameFieldStringValue;
    bool canCreateDirectories = false;
};

struct OpenDialog {
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
};

}  // namespace kestrino::platform
