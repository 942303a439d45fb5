/*
 * Hands the keyboard focus back and forth between a page and the view that covers it, driven by
 * that view's notify::visible. The signal carries a raw pointer to this object, so the destructor
 * disconnects it, and failureView has to outlive the object.
 */
#include "gtk/ReconnectFocus.h"

namespace kestrino::gtk {

ReconnectFocus::ReconnectFocus(GtkWindow* window, GtkWidget* page, GtkWidget* failureView)
    : window_(window), page_(page), failureView_(failureView) {
    g_signal_connect(failureView_, "notify::visible", G_CALLBACK(visibilityChanged), this);
}

ReconnectFocus::~ReconnectFocus() {
    g_signal_handlers_disconnect_by_data(failureView_, this);
}

void ReconnectFocus::visibilityChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<ReconnectFocus*>(data);
    const bool covered = gtk_widget_get_visible(self->failureView_);
    // Read before the page turns insensitive, because GTK can take the focus away from a widget at
    // that moment.
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(self->window_));
    const bool focusOnPage =
        !focus || focus == self->page_ || gtk_widget_is_ancestor(focus, self->page_);
    const bool focusOnView =
        focus && (focus == self->failureView_ || gtk_widget_is_ancestor(focus, self->failureView_));
    // Comes before the grab below: an insensitive widget cannot take the focus.
    gtk_widget_set_sensitive(self->page_, !covered);
    if (covered) {
        // The first control of the view: its reconnect button. Focus elsewhere (the find bar,
        // the menu) stays where the user put it.
        if (focusOnPage) {
            gtk_widget_child_focus(self->failureView_, GTK_DIR_TAB_FORWARD);
        }
    } else if (focusOnView || focusOnPage) {
        gtk_widget_grab_focus(self->page_);
    }
}

}  // namespace kestrino::gtk
