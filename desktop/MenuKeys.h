#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Menu.h"

// The keys of the menu commands: the one each menu item shows, and every key that gives its
// command. Only the standard library and the platform's values here, so the unit tests can check
// the table; AdwApplicationHost turns the keys into the toolkit's accelerators.
namespace kestrino::desktop {

// A key with its modifiers. name is the key's own name as the desktop's key tables have it
// ("comma", "equal", "F5", "Left"; a letter is its own name).
struct Key {
    bool primary = false;  // Ctrl
    bool alt = false;
    std::string name;

    friend bool operator==(const Key&, const Key&) = default;
};

struct MenuItemKeys {
    std::optional<Key> shown;  // beside the item in the menu
    std::vector<Key> bound;    // the keys that give the item's command, the shown one first
};

// The commands whose keys the focused page or text field handles itself (their row in
// platform::menuCommands says so): shown in the menu but not bound, since a bound key is taken
// before the page sees it.
bool isEditingCommand(platform::MenuCommand command);

// An item's keys: Ctrl and its key, Ctrl+= for the "+" key without Shift, and the further key
// its command's row names (F5 to reload, Alt+Left and Alt+Right through the history). An item
// without a key of its own has none.
MenuItemKeys menuItemKeys(const platform::MenuItem& item);

}  // namespace kestrino::desktop
