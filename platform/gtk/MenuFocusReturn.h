#pragma once

#include <gtk/gtk.h>

#include "platform/gtk/GObjectPtr.h"

namespace kestrino::gtk {

// When a popover menu of a window closes, gives the keyboard focus back to the widget of the
// window that had it before the menu opened. Once a submenu was shown, GTK 4.8 otherwise moves
// the focus to a widget of the hidden popover: key events then go there, where no controller of
// the window sees them, and shortcuts and typing do nothing until the user clicks into the
// window. The same happens with or without a window manager.
class MenuFocusReturn {
public:
    MenuFocusReturn(GtkWindow* window, GtkPopover* menu);
    ~MenuFocusReturn();
    MenuFocusReturn(const MenuFocusReturn&) = delete;
    MenuFocusReturn& operator=(const MenuFocusReturn&) = delete;

private:
    static void focusChanged(GtkWindow* window, GParamSpec*, gpointer self);
    static void menuClosed(GtkPopover* menu, gpointer self);

    GtkWindow* window_;
    // The last focus widget that belonged to the window itself rather than to one of its
    // popovers. Zero-filled, as GLib allows for a weak reference.
    GWeakRef lastFocus_{};
    SignalConnection focusConnection_;
    SignalConnection closedConnection_;
};

}  // namespace kestrino::gtk
