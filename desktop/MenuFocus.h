#pragma once

// Where a window's keyboard focus goes when its popover menu closes: back to the widget of the
// window that had it before the menu opened, so that typing, shortcuts and the menu's editing
// commands reach the page or field the person was in. Only the standard library here, so the
// unit tests can follow a menu's ways of opening and closing; MenuFocusReturn says where each
// focus widget is and moves the focus.
namespace kestrino::desktop {

// Where a focus widget is, seen from the window's menu.
enum class FocusPlace {
    nowhere,       // no focus widget, or one in another popover of the window
    window,        // a widget of the window itself, not the menu's button: the page, a field
    windowHidden,  // such a widget, not on screen: the page is focused before the window shows
    menuButton,    // the menu's button or the menu it shows
};

enum class FocusStep {
    none,
    remember,  // the new focus widget is the one to give the focus back to
    giveBack,  // the focus goes back to the widget remembered last
};

class MenuFocus {
public:
    // The window's focus moved to a widget at place. A pointer press on the menu's button gives
    // the button the focus before the menu opens, so the button is never the one to come back
    // to. Once the menu has closed, a move to the button (GTK 4.18 makes one after the menu has
    // closed) is undone until the person next presses a key or a pointer button, the only way
    // they can mean the button to have the focus.
    FocusStep focusMoved(FocusPlace place) const {
        if (place == FocusPlace::menuButton && closedSinceInput_) {
            return FocusStep::giveBack;
        }
        const bool inWindow = place == FocusPlace::window || place == FocusPlace::windowHidden;
        return inWindow ? FocusStep::remember : FocusStep::none;
    }

    // The menu closed with the focus at place. GTK 4.8 leaves it in the hidden menu once a
    // submenu was shown, or on the button the menu was opened with; a widget of the window that
    // a chosen item focused keeps it.
    FocusStep menuClosed(FocusPlace place) {
        closedSinceInput_ = true;
        return place == FocusPlace::window ? FocusStep::none : FocusStep::giveBack;
    }

    // The person pressed a key, a pointer button or touched the screen in the window.
    void input() { closedSinceInput_ = false; }

private:
    bool closedSinceInput_ = false;
};

}  // namespace kestrino::desktop
