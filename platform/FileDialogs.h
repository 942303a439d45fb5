#pragma once

#include <string>

namespace kestrino::platform {

struct SaveDialog {
    std::string title;
    std::string initialName;
    bool createFolders = false;
};

// Files only: no input of the page asks for folders here.
struct OpenDialog {
    bool selectMultiple = false;
};

}  // namespace kestrino::platform
