#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "desktop/MenuFocus.h"
#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

// When a popover menu of a window closes, gives the keyboard focus back to the widget of the
// window that had it before the menu opened (desktop::MenuFocus decides when). Once a submenu was
// shown, GTK 4.8 otherwise moves the focus to a widget of the hidden popover, and a menu opened
// with the pointer leaves it on the menu's button, which took it with the press: key events then
// go there, where no controller of the window sees them, and shortcuts, typing and the menu's
// editing commands do nothing until the user clicks into the window. The same happens with or
// without a window manager. GTK 4.18 moves the focus to the menu's button after the popover has
// closed, after the focus was given back here; that move is undone too. The menu's button may
// make its popover only when the menu first opens.
class MenuFocusReturn {
public:
    MenuFocusReturn(GtkWindow* window, GtkMenuButton* menuButton);
    ~MenuFocusReturn();
    MenuFocusReturn(const MenuFocusReturn&) = delete;
    MenuFocusReturn& operator=(const MenuFocusReturn&) = delete;

private:
    static void focusChanged(GtkWindow* window, GParamSpec*, gpointer self);
    static void popoverChanged(GtkMenuButton* menuButton, GParamSpec*, gpointer self);
    static void menuClosed(GtkPopover* menu, gpointer self);
    static gboolean windowEvent(GtkEventControllerLegacy* controller, GdkEvent* event,
                                gpointer self);
    desktop::FocusPlace placeOf(GtkWidget* focus) const;
    void apply(desktop::FocusStep step, GtkWidget* focus);

    GtkWindow* window_;
    GtkWidget* menuButton_;  // the popover's parent, owned by the window
    desktop::MenuFocus rule_;
    // The last focus widget that belonged to the window itself rather than to one of its
    // popovers. Zero-filled, as GLib allows for a weak reference.
    GWeakRef lastFocus_{};
    SignalConnection focusConnection_;
    SignalConnection popoverConnection_;
    // On the button's current popover, once it has one.
    std::optional<SignalConnection> closedConnection_;
    GtkEventController* input_;  // owned by the window
    SignalConnection inputConnection_;
};

}  // namespace kestrino::gtk
