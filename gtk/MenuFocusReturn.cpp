/*
 * Watches a window's focus, its input and its menu button's popover, and turns them into calls on
 * the focus rule. The rule answers with a step: remember the current focus widget, give the focus
 * back to the remembered one, or neither. Focus changes and the closing of the menu both pass
 * through placeOf() for the rule's input and apply() for its answer, while key, button and touch
 * presses are only noted.
 */
#include "gtk/MenuFocusReturn.h"

namespace kestrino::gtk {

namespace {

// A controller that sees every event the window gets before its widgets do; the window owns it.
GtkEventController* watchInput(GtkWindow* window) {
    GtkEventController* input = gtk_event_controller_legacy_new();
    // In the capture phase the window's controller runs before those of its descendants, so a
    // widget that consumes an event cannot hide it from here.
    gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
    gtk_widget_add_controller(GTK_WIDGET(window), input);
    return input;
}

}  // namespace

MenuFocusReturn::MenuFocusReturn(GtkWindow* window, GtkMenuButton* menuButton)
    : window_(window),
      menuButton_(GTK_WIDGET(menuButton)),
      focusConnection_(
          window, g_signal_connect(window, "notify::focus-widget", G_CALLBACK(focusChanged), this)),
      popoverConnection_(menuButton, g_signal_connect(menuButton, "notify::popover",
                                                      G_CALLBACK(popoverChanged), this)),
      input_(watchInput(window)),
      inputConnection_(input_, g_signal_connect(input_, "event", G_CALLBACK(windowEvent), this)) {
    // The signals report only later changes, so a popover that already exists and the present
    // focus are picked up by hand.
    popoverChanged(menuButton, nullptr, this);
    focusChanged(window, nullptr, this);
}

MenuFocusReturn::~MenuFocusReturn() {
    // The handlers go first, because they use the weak reference that is cleared at the end.
    focusConnection_.disconnect();
    popoverConnection_.disconnect();
    closedConnection_.reset();
    inputConnection_.disconnect();
    g_weak_ref_clear(&lastFocus_);
}

void MenuFocusReturn::focusChanged(GtkWindow* window, GParamSpec*, gpointer data) {
    auto* self = static_cast<MenuFocusReturn*>(data);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    self->apply(self->rule_.focusMoved(self->placeOf(focus)), focus);
}

gboolean MenuFocusReturn::windowEvent(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    const GdkEventType type = gdk_event_get_event_type(event);
    // Only the start of a key, button or touch action counts; motion and releases are ignored.
    if (type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN) {
        static_cast<MenuFocusReturn*>(data)->rule_.input();
    }
    // The event is only observed and goes on to the widgets.
    return GDK_EVENT_PROPAGATE;
}

void MenuFocusReturn::popoverChanged(GtkMenuButton* menuButton, GParamSpec*, gpointer data) {
    auto* self = static_cast<MenuFocusReturn*>(data);
    // Dropped before the new popover is looked at, so that a replaced or removed one no longer
    // reports its closing here.
    self->closedConnection_.reset();
    if (GtkPopover* menu = gtk_menu_button_get_popover(menuButton)) {
        self->closedConnection_.emplace(
            menu, g_signal_connect(menu, "closed", G_CALLBACK(menuClosed), self));
    }
}

void MenuFocusReturn::menuClosed(GtkPopover*, gpointer data) {
    auto* self = static_cast<MenuFocusReturn*>(data);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(self->window_));
    // Taking the focus now also cancels the move GTK 4.8 would make after the next frame.
    self->apply(self->rule_.menuClosed(self->placeOf(focus)), focus);
}

desktop::FocusPlace MenuFocusReturn::placeOf(GtkWidget* focus) const {
    // The menu's popover is a child of its button: both count as the button.
    if (focus && (focus == menuButton_ || gtk_widget_is_ancestor(focus, menuButton_))) {
        return desktop::FocusPlace::menuButton;
    }
    // A popover is a native of its own, so focus inside another popover of the window does not
    // match and counts as nowhere, as does no focus at all.
    if (focus && gtk_widget_get_native(focus) == GTK_NATIVE(window_)) {
        return gtk_widget_get_mapped(focus) ? desktop::FocusPlace::window
                                            : desktop::FocusPlace::windowHidden;
    }
    return desktop::FocusPlace::nowhere;
}

void MenuFocusReturn::apply(desktop::FocusStep step, GtkWidget* focus) {
    if (step == desktop::FocusStep::remember) {
        // A weak reference neither keeps a removed widget alive nor dangles after it is gone.
        g_weak_ref_set(&lastFocus_, focus);
    } else if (step == desktop::FocusStep::giveBack) {
        // Reading the weak reference yields a strong one or null; adopting it keeps the widget
        // alive through the grab and releases it afterwards.
        auto previous =
            GObjectPtr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&lastFocus_)));
        // A remembered widget that is hidden by now cannot usefully take the focus, so the focus
        // stays where it is.
        if (previous && gtk_widget_get_mapped(previous.get())) {
            gtk_widget_grab_focus(previous.get());
        }
    }
}

}  // namespace kestrino::gtk
