/*
 * Plays short histories of focus moves, presses and menu closings against MenuFocus and checks
 * which widget ends up with the focus. focusAfter stands in for the window: it reports each event
 * to the rule and carries out the step that comes back, saving the focused widget on remember and
 * restoring it on giveBack. The second test does without that window and asks a fresh rule about a
 * single closing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/MenuFocus.h"

namespace kestrino::desktop {
namespace {

// What happens in the window, in order: a focus move to a named widget, the person's key or
// pointer press, or the menu closing.
struct Event {
    enum Kind { focus, input, close } kind;
    std::string widget;
    FocusPlace place = FocusPlace::nowhere;
};

Event focusOn(const std::string& widget, FocusPlace place) {
    return {Event::focus, widget, place};
}
const Event press{Event::input, "", FocusPlace::nowhere};
const Event closes{Event::close, "", FocusPlace::nowhere};

// A window that follows the rule's steps as MenuFocusReturn does; returns the focus widget at
// the end.
std::string focusAfter(const std::vector<Event>& events) {
    MenuFocus rule;
    std::string focus;
    FocusPlace focusPlace = FocusPlace::nowhere;
    std::string remembered;
    FocusPlace rememberedPlace = FocusPlace::nowhere;
    auto apply = [&](FocusStep step) {
        if (step == FocusStep::remember) {
            remembered = focus;
            rememberedPlace = focusPlace;
        } else if (step == FocusStep::giveBack && !remembered.empty()) {
            focus = remembered;
            focusPlace = rememberedPlace;
            // Giving the focus back is itself a focus move, so the rule hears of it. Another
            // giveBack in reply could send a real window round in circles; other steps are ignored
            // here.
            EXPECT_NE(rule.focusMoved(focusPlace), FocusStep::giveBack) << focus;
        }
    };
    for (const Event& event : events) {
        if (event.kind == Event::focus) {
            // Updated before the rule is told, since a remember step saves these two values as
            // they stand at that moment.
            focus = event.widget;
            focusPlace = event.place;
            apply(rule.focusMoved(event.place));
        } else if (event.kind == Event::input) {
            // A press yields no step but changes what the rule makes of a later focus move: after
            // the menu closes, button alone ends on page, while press and then button ends on
            // button.
            rule.input();
        } else {
            apply(rule.menuClosed(focusPlace));
        }
    }
    return focus;
}

TEST(MenuFocusTest, TheFocusGoesBackToThePageHoweverTheMenuWasOpenedAndClosed) {
    const auto page = focusOn("page", FocusPlace::window);
    const auto button = focusOn("button", FocusPlace::menuButton);
    const auto item = focusOn("item", FocusPlace::menuButton);
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::string focus;
    };
    // In {page, press, button, closes}, page is remembered on arrival, button is not, and closing
    // with the focus on menuButton gives page back. When field takes the focus before closes, the
    // closing leaves it there.
    const Case cases[] = {
        {"F10, an item chosen after a submenu (GTK 4.8 leaves the focus in the menu)",
         {page, press, item, press, closes},
         "page"},
        // The press on the button gives it the focus before the menu opens.
        {"opened with the pointer, closed with Escape",
         {page, press, button, item, press, closes},
         "page"},
        {"opened with the pointer, the focus on the button as the menu closes",
         {page, press, button, closes},
         "page"},
        {"the page focused before the window was on screen",
         {focusOn("page", FocusPlace::windowHidden), press, button, item, press, closes},
         "page"},
        {"GTK 4.18 moves the focus to the button after the menu has closed",
         {page, press, item, press, closes, button},
         "page"},
        {"into the hidden menu after it has closed",
         {page, press, item, press, closes, item},
         "page"},
        {"the person presses the button again after the menu has closed",
         {page, press, item, press, closes, press, button},
         "button"},
        {"Tab to the button after the menu has closed",
         {page, press, closes, press, button},
         "button"},
        {"an item that focuses a field of the window keeps it there",
         {page, press, item, press, focusOn("field", FocusPlace::window), closes},
         "field"},
        {"the last field focused before the menu, not the first",
         {page, focusOn("field", FocusPlace::window), press, button, closes},
         "field"},
        {"a widget of another popover is not the one to come back to",
         {page, focusOn("other popover", FocusPlace::nowhere), press, button, closes},
         "page"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(focusAfter(c.events), c.focus) << c.what;
    }
}

TEST(MenuFocusTest, AClosedMenuLeavesAWidgetOfTheWindowOnScreenWithTheFocus) {
    const struct {
        FocusPlace place;
        FocusStep step;
    } cases[] = {
        {FocusPlace::window, FocusStep::none},
        {FocusPlace::windowHidden, FocusStep::giveBack},
        {FocusPlace::menuButton, FocusStep::giveBack},
        {FocusPlace::nowhere, FocusStep::giveBack},
    };
    for (const auto& c : cases) {
        // A new rule for each row, so the step follows from the place alone, with no earlier focus
        // move or press behind it.
        MenuFocus rule;
        EXPECT_EQ(rule.menuClosed(c.place), c.step) << static_cast<int>(c.place);
    }
}

}  // namespace
}  // namespace kestrino::desktop
