#include "desktop/MenuKeys.h"

#include <array>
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
    return key;
}

struct ExtraKey {
    MenuCommand command;
    Key key;
};

const std::array<ExtraKey, 3>& extraKeys() {
    static const std::array<ExtraKey, 3> keys = {{
        {MenuCommand::reload, Key{false, false, "F5"}},
        {MenuCommand::goBack, Key{false, true, "Left"}},
        {MenuCommand::goForward, Key{false, true, "Right"}},
    }};
    return keys;
}

}  // namespace

bool isEditingCommand(MenuCommand command) {
    switch (command) {
        case MenuCommand::undo:
        case MenuCommand::cut:
        case MenuCommand::copy:
        case MenuCommand::paste:
        case MenuCommand::selectAll:
            return true;
        default:
            return false;
    }
}

MenuItemKeys menuItemKeys(const platform::MenuItem& item) {
    MenuItemKeys keys;
    if (item.key.empty()) {
        return keys;
    }
    keys.shown = Key{true, false, keyName(item.key)};
    if (isEditingCommand(item.command)) {
        return keys;
    }
    keys.bound.push_back(*keys.shown);
    if (item.key == "+") {
        keys.bound.push_back(Key{true, false, "equal"});
    }
    for (const ExtraKey& extra : extraKeys()) {
        if (extra.command == item.command) {
            keys.bound.push_back(extra.key);
        }
    }
    return keys;
}

}  // namespace kestrino::desktop
