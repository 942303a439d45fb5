/*
 * Keeps the bars around the page in step with the window's full-screen state. F11 and the page's
 * own request both end in a change of the window's fullscreened property, and stateChanged reacts
 * to that alone. The bars therefore follow the actual state, also when something else changes it.
 */
#include "platform/gtk/FullScreen.h"

namespace kestrino::gtk {

FullScreen::FullScreen(GtkWindow* window, WebKitWebView* view, std::vector<GtkWidget*> bars,
                       GtkWidget* progress)
    : window_(window), view_(view), bars_(std::move(bars)), progress_(progress) {
    g_signal_connect(window_, "notify::fullscreened", G_CALLBACK(stateChanged), this);
    g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(pageEntered), this);
    g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(pageLeft), this);
    keys_ = gtk_shortcut_controller_new();
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys_), GTK_SHORTCUT_SCOPE_GLOBAL);
    // The window sees F11 before the page, whichever widget has the focus.
    gtk_event_controller_set_propagation_phase(keys_, GTK_PHASE_CAPTURE);
    // The action borrows this object and so gets no destroy function; the destructor removes the
    // controller instead.
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys_),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_F11, GdkModifierType(0)),
                         gtk_callback_action_new(&FullScreen::toggle, this, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(window_), keys_);
}

// The window and the view may outlive this object, so their bare pointers to it are withdrawn
// here.
FullScreen::~FullScreen() {
    gtk_widget_remove_controller(GTK_WIDGET(window_), keys_);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
}

// Only asks for the change. The bars are left to stateChanged, which runs once the window reports
// its new state.
gboolean FullScreen::toggle(GtkWidget*, GVariant*, gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    if (gtk_window_is_fullscreen(self->window_)) {
        // The engine leaves the page's full screen when its window does.
        gtk_window_unfullscreen(self->window_);
    } else {
        gtk_window_fullscreen(self->window_);
    }
    return TRUE;
}

gboolean FullScreen::pageEntered(WebKitWebView*, gpointer data) {
    static_cast<FullScreen*>(data)->pageFullScreen_ = true;
    // Not handled here: the engine makes the window full screen.
    return FALSE;
}

gboolean FullScreen::pageLeft(WebKitWebView*, gpointer data) {
    static_cast<FullScreen*>(data)->pageFullScreen_ = false;
    // As on entering, FALSE leaves the engine to do its own part.
    return FALSE;
}

void FullScreen::stateChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    const bool full = gtk_window_is_fullscreen(self->window_);
    for (GtkWidget* bar : self->bars_) {
        gtk_widget_set_visible(bar, !full);
    }
    // The load bar's visibility follows the loads; in full screen it is only not drawn.
    gtk_widget_set_opacity(self->progress_, full ? 0.0 : 1.0);
}

}  // namespace kestrino::gtk
