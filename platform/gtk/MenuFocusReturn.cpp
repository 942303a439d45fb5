#include "platform/gtk/MenuFocusReturn.h"

namespace kestrino::gtk {

namespace {

// Whether widget is drawn in window's own surface, not in a popover of it.
bool inWindowItself(GtkWindow* window, GtkWidget* widget) {
    return widget && gtk_widget_get_native(widget) == GTK_NATIVE(window);
}

}  // namespace

MenuFocusReturn::MenuFocusReturn(GtkWindow* window, GtkPopover* menu)
    : window_(window),
      focusConnection_(
          window, g_signal_connect(window, "notify::focus-widget", G_CALLBACK(focusChanged), this)),
      closedConnection_(menu, g_signal_connect(menu, "closed", G_CALLBACK(menuClosed), this)) {
    focusChanged(window, nullptr, this);
}

MenuFocusReturn::~MenuFocusReturn() {
    focusConnection_.disconnect();
    closedConnection_.disconnect();
    g_weak_ref_clear(&lastFocus_);
}

void MenuFocusReturn::focusChanged(GtkWindow* window, GParamSpec*, gpointer data) {
    auto* self = static_cast<MenuFocusReturn*>(data);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    if (inWindowItself(window, focus)) {
        g_weak_ref_set(&self->lastFocus_, focus);
    }
}

void MenuFocusReturn::menuClosed(GtkPopover*, gpointer data) {
    auto* self = static_cast<MenuFocusReturn*>(data);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(self->window_));
    if (inWindowItself(self->window_, focus) && gtk_widget_get_mapped(focus)) {
        return;
    }
    // Taking the focus now also cancels the move GTK would make after the next frame.
    auto previous =
        GObjectPtr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&self->lastFocus_)));
    if (previous && gtk_widget_get_mapped(previous.get())) {
        gtk_widget_grab_focus(previous.get());
    }
}

}  // namespace kestrino::gtk
