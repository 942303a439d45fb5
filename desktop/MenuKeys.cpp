/*
 * Builds a menu item's keys from its own key and its command's row in the platform's table. The
 * item's key, translated to its key name, is shown with Ctrl; unless the page handles the command
 * itself, it is also bound, followed by any alternatives.
 */
#include "desktop/MenuKeys.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace kestrino::desktop {

namespace {

using platform::MenuCommand;

// A menu item's key, one character, by its name.
std::string keyName(const std::string& key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> names = {{
        {",", "comma"},
        {"[", "bracketleft"},
        {"]", "bracketright"},
        {"+", "plus"},
        {"-", "minus"},
        {"=", "equal"},
    }};
    for (const auto& [character, name] : names) {
        if (key == character) {
            return std::string(name);
        }
    }
    // Characters outside the table, such as letters, serve as their own names.
    return key;
}

}  // namespace

bool isEditingCommand(MenuCommand command) {
    return platform::menuCommandEntry(command).keyUse == platform::MenuKeyUse::leftToPage;
}

MenuItemKeys menuItemKeys(const platform::MenuItem& item) {
    MenuItemKeys keys;
    if (item.key.empty()) {
        return keys;
    }
    keys.shown = Key{true, false, keyName(item.key)};
    // Returning here leaves bound empty, so the row's extra key is not bound either.
    if (isEditingCommand(item.command)) {
        return keys;
    }
    keys.bound.push_back(*keys.shown);
    if (item.key == "+") {
        keys.bound.push_back(Key{true, false, "equal"});
    }
    const platform::MenuExtraKey& extra = platform::menuCommandEntry(item.command).extraKey;
    if (!extra.name.empty()) {
        // The extra key never takes Ctrl; the row decides only about Alt.
        keys.bound.push_back(Key{false, extra.alt, std::string(extra.name)});
    }
    return keys;
}

}  // namespace kestrino::desktop
