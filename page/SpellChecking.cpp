/*
 * Reduces locale names to dictionary names, keeping their order of preference.
 */
#include "page/SpellChecking.h"

#include <algorithm>

namespace kestrino {

std::vector<std::string> spellCheckingLanguages(const std::vector<std::string>& localeNames) {
    std::vector<std::string> languages;
    for (const std::string& name : localeNames) {
        // With neither mark present the search gives npos and the whole name is kept; a name
        // starting with one becomes empty and is skipped.
        std::string language = name.substr(0, name.find_first_of(".@"));
        if (language.empty() || language == "C" || language == "POSIX" ||
            std::find(languages.begin(), languages.end(), language) != languages.end()) {
            continue;
        }
        languages.push_back(std::move(language));
    }
    return languages;
}

}  // namespace kestrino
