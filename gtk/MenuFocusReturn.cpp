#include "gtk/MenuFocusReturn.h"

namespace kestrino::gtk {

namespace {

// Whether widget is drawn in window's own surface, not in a popover of it.
bool inWindowItself(GtkWindow* window, GtkWidget* widget) {
    return widget && gtk_widget_get_native(widget) == GTK_NATIVE(window);
}

// The menu button takes the focus in the toggle button inside it.
bool onMenuButton(GtkWidget* menuButton, GtkWidget* focus) {
    return focus && (focus == menuButton || gtk_widget_is_ancestor(focus, menuButton));
}

// A controller that sees every event the window gets before its widgets do; the window owns it.
GtkEventController* watchInput(GtkWindow* window) {
    GtkEventController* input = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
    gtk_widget_add_controller(GTK_WIDGET(window), input);
    return input;
}

}  // namespace

MenuFocusReturn::MenuFocusReturn(GtkWindow* window, GtkPopover* menu)
    : window_(window),
      menuButton_(gtk_widget_get_parent(GTK_WIDGET(menu))),
      focusConnection_(
          window, g_signal_connect(window, "notify::focus-widget", G_CALLBACK(focusChanged), this)),
      closedConnection_(menu, g_signal_connect(menu, "closed", G_CALLBACK(menuClosed), this)),
      input_(watchInput(window)),
      inputConnection_(input_, g_signal_connect(input_, "event", G_CALLBACK(windowEvent), this)) {
    focusChanged(window, nullptr, this);
}

MenuFocusReturn::~MenuFocusReturn() {
    focusConnection_.disconnect();
    closedConnection_.disconnect();
    inputConnection_.disconnect();
    g_weak_ref_clear(&lastFocus_);
}

void MenuFocusReturn::focusChanged(GtkWindow* window, GParamSpec*, gpointer data) {
    auto* self = static_cast<MenuFocusReturn*>(data);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    if (self->closedSinceInput_ && onMenuButton(self->menuButton_, focus)) {
        self->giveBack();
        return;
    }
    if (inWindowItself(window, focus)) {
        g_weak_ref_set(&self->lastFocus_, focus);
    }
}

gboolean MenuFocusReturn::windowEvent(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN) {
        static_cast<MenuFocusReturn*>(data)->closedSinceInput_ = false;
    }
    return GDK_EVENT_PROPAGATE;
}

void MenuFocusReturn::menuClosed(GtkPopover*, gpointer data) {
    auto* self = static_cast<MenuFocusReturn*>(data);
    self->closedSinceInput_ = true;
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(self->window_));
    if (inWindowItself(self->window_, focus) && gtk_widget_get_mapped(focus) &&
        !onMenuButton(self->menuButton_, focus)) {
        return;
    }
    // Taking the focus now also cancels the move GTK 4.8 would make after the next frame.
    self->giveBack();
}

void MenuFocusReturn::giveBack() {
    auto previous =
        GObjectPtr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&lastFocus_)));
    if (previous && gtk_widget_get_mapped(previous.get())) {
        gtk_widget_grab_focus(previous.get());
    }
}

}  // namespace kestrino::gtk
