/*
 * Compares the key a menu item displays, and the keys bound for it, with what menuItemKeys returns
 * for hand-made items. A command with a shortcut of its own yields both, an editing command yields
 * a shown key and an empty bound list, and an item whose key is empty yields neither. The small
 * helpers build the expected Key values.
 */
#include <gtest/gtest.h>

#include "desktop/MenuKeys.h"

namespace kestrino::desktop {
namespace {

using platform::MenuCommand;

// The two flags of Key are positional, Ctrl before Alt, so swapping them here would falsify the
// expectations of both tests that use this helper.
Key ctrl(const std::string& name) {
    return Key{true, false, name};
}
Key alt(const std::string& name) {
    return Key{false, true, name};
}
Key plain(const std::string& name) {
    return Key{false, false, name};
}

TEST(MenuKeysTest, EachItemGivesItsCommandWithItsOwnKeyAndTheDesktopsUsualOnes) {
    struct Case {
        MenuCommand command;
        std::string key;
        // Order counts: the first entry is also the key expected in shown, so for reload Ctrl+r
        // must come before F5.
        std::vector<Key> bound;
    };
    const Case cases[] = {
        {MenuCommand::reload, "r", {ctrl("r"), plain("F5")}},
        {MenuCommand::goBack, "[", {ctrl("bracketleft"), alt("Left")}},
        {MenuCommand::goForward, "]", {ctrl("bracketright"), alt("Right")}},
        // The "+" key without Shift.
        {MenuCommand::zoomIn, "+", {ctrl("plus"), ctrl("equal")}},
        {MenuCommand::zoomOut, "-", {ctrl("minus")}},
        {MenuCommand::zoomReset, "0", {ctrl("0")}},
        {MenuCommand::settings, ",", {ctrl("comma")}},
        {MenuCommand::quit, "q", {ctrl("q")}},
    };
    for (const auto& c : cases) {
        const auto keys = menuItemKeys(platform::MenuItem{"", c.command, c.key, false});
        EXPECT_EQ(keys.shown, std::optional<Key>(c.bound.front())) << c.key;
        EXPECT_EQ(keys.bound, c.bound) << c.key;
    }
}

TEST(MenuKeysTest, EditingKeysAreShownButLeftToThePage) {
    for (const auto& [command, key] : {std::pair{MenuCommand::undo, "z"},
                                       {MenuCommand::cut, "x"},
                                       {MenuCommand::copy, "c"},
                                       {MenuCommand::paste, "v"},
                                       {MenuCommand::selectAll, "a"}}) {
        const auto keys = menuItemKeys(platform::MenuItem{"", command, key, false});
        EXPECT_EQ(keys.shown, std::optional<Key>(ctrl(key))) << key;
        EXPECT_TRUE(keys.bound.empty()) << key;
    }
}

TEST(MenuKeysTest, AnItemWithoutAKeyOfItsOwnHasNone) {
    // Reload and goBack have a second, fixed key in the first table. With an empty key not even F5
    // stays bound for reload.
    for (const MenuCommand command :
         {MenuCommand::reload, MenuCommand::goBack, MenuCommand::about, MenuCommand::copy}) {
        const auto keys = menuItemKeys(platform::MenuItem{"", command, "", false});
        EXPECT_EQ(keys.shown, std::nullopt);
        EXPECT_TRUE(keys.bound.empty());
    }
}

}  // namespace
}  // namespace kestrino::desktop
