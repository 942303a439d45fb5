#pragma once

#include <string>
#include <vector>

namespace kestrino {

// The spell checker's dictionaries for the user's locale names, most preferred first (as GLib's
// g_get_language_names lists them): "en_US.UTF-8" and "en_US@euro" name the dictionary "en_US",
// each once; "C" and "POSIX" name none. An empty list means the spell checker is left alone:
// given none, the engine loads a dictionary of its own choosing although checking stays off
// (WebKitGTK 2.50 and 2.54: 7 to 8 MB in the UI process with only en_US installed).
std::vector<std::string> spellCheckingLanguages(const std::vector<std::string>& localeNames);

}  // namespace kestrino
