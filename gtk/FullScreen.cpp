/*
 * Keeps the window's chrome, the Escape key and the site notice in step with full screen, whether
 * F11 or the page began it. Window state changes alone hide and restore the bars, while the view's
 * enter and leave signals set pageFullScreen_, on which Escape and the notice depend. Script
 * messages from the frames gather in reports_ until a timer runs out; then they are reduced to one
 * site, and a second timer hides the notice naming it. The callbacks hold a plain pointer to the
 * object, so the destructor must run while the window and view still exist.
 */
#include "gtk/FullScreen.h"

#include <string>

#include "gtk/FrameScripts.h"
#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

namespace {

// A missing property comes back as JavaScript's undefined, which would convert to the text
// "undefined"; the type check turns it, and any other value that is not a string, into an empty
// string.
std::string stringProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value =
        GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) {
        return "";
    }
    GCharPtr text(jsc_value_to_string(value.get()));
    return text ? text.get() : "";
}

// GLib's timers take an unsigned 32-bit count, so the duration must not be negative: -1 ms would
// become 4294967295.
guint milliseconds(std::chrono::milliseconds duration) {
    return static_cast<guint>(duration.count());
}

}  // namespace

FullScreen::FullScreen(GtkWindow* window, WebKitWebView* view, GtkOverlay* overlay,
                       std::vector<GtkWidget*> bars, GtkWidget* progress)
    : window_(window), view_(view), bars_(std::move(bars)), progress_(progress) {
    g_signal_connect(window_, "notify::fullscreened", G_CALLBACK(stateChanged), this);
    g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(pageEntered), this);
    g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(pageLeft), this);

    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    addFullScreenReporter(content);
    // The signal's detail limits the callback to this one handler: the name comes out as
    // "script-message-received::kestrinoFullScreen".
    const std::string signal = std::string("script-message-received::") + fullScreenReportHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(reported), this);

    // Over the page, at its top, drawn by Kestrino: the page cannot draw over it or hide it.
    noticeLabel_ = gtk_label_new(nullptr);
    gtk_label_set_wrap(GTK_LABEL(noticeLabel_), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(noticeLabel_), 90);
    notice_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_append(GTK_BOX(notice_), noticeLabel_);
    gtk_widget_add_css_class(notice_, "app-notification");
    gtk_widget_add_css_class(notice_, "osd");
    gtk_widget_set_halign(notice_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(notice_, GTK_ALIGN_START);
    gtk_widget_set_margin_top(notice_, 24);
    // Clicks and pointer movement go through the notice to the page beneath it.
    gtk_widget_set_can_target(notice_, FALSE);
    gtk_widget_set_visible(notice_, FALSE);
    gtk_overlay_add_overlay(overlay, notice_);

    keys_ = gtk_shortcut_controller_new();
    // With global scope the shortcuts work wherever the keyboard focus is in the window, including
    // inside the web view.
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys_), GTK_SHORTCUT_SCOPE_GLOBAL);
    // Before the page and every widget in the window.
    gtk_event_controller_set_propagation_phase(keys_, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys_),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_F11, GdkModifierType(0)),
                         gtk_callback_action_new(&FullScreen::toggle, this, nullptr)));
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys_),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                         gtk_callback_action_new(&FullScreen::escape, this, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(window_), keys_);
}

FullScreen::~FullScreen() {
    // A timer left running would call back into a destroyed object. The notice and its label are
    // not released here, since the overlay owns them.
    removeSource(settleSource_);
    removeSource(hideSource_);
    gtk_widget_remove_controller(GTK_WIDGET(window_), keys_);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
}

// Zeroing the id makes a second call harmless; GLib logs a critical message when asked to remove
// an id it no longer knows.
void FullScreen::removeSource(guint& source) {
    if (source != 0) {
        g_source_remove(source);
        source = 0;
    }
}

gboolean FullScreen::toggle(GtkWidget*, GVariant*, gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    if (gtk_window_is_fullscreen(self->window_)) {
        // The engine leaves the page's full screen when its window does.
        gtk_window_unfullscreen(self->window_);
    } else {
        gtk_window_fullscreen(self->window_);
    }
    // TRUE ends the key's handling here, so the page never gets F11.
    return TRUE;
}

gboolean FullScreen::escape(GtkWidget*, GVariant*, gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    // Full screen the user chose with F11 keeps Escape for the page.
    if (!self->pageFullScreen_) {
        return FALSE;
    }
    // The flag is not cleared here; that is left to pageLeft, when the engine signals that the
    // page's full screen ended.
    gtk_window_unfullscreen(self->window_);
    return TRUE;
}

gboolean FullScreen::pageEntered(WebKitWebView*, gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    self->pageFullScreen_ = true;
    // Each document reports once its full screen began, after this signal; the notice waits
    // for them, and shows without a site if none comes.
    self->awaitReports(self->reports_.empty() ? FullScreenNotice::reportsTimeout
                                              : FullScreenNotice::reportsSettle);
    // Not handled here: the engine makes the window full screen.
    return FALSE;
}

gboolean FullScreen::pageLeft(WebKitWebView*, gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    // Cancelling the settle timer keeps a late notice from appearing over a page that already
    // left. Forgetting the shown site lets the next full screen show its notice again, even for
    // the same site.
    self->pageFullScreen_ = false;
    self->reports_.clear();
    removeSource(self->settleSource_);
    self->hideNotice();
    self->noticeShown_ = false;
    self->shownSite_.clear();
    return FALSE;
}

// Turns one script message into a report, reading each field defensively. A report that arrives
// before pageEntered is only stored, and pageEntered then picks the settle wait because reports_
// is no longer empty.
void FullScreen::reported(WebKitUserContentManager*, JSCValue* message, gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    if (!jsc_value_is_object(message)) {
        return;
    }
    FullScreenNotice::Report report;
    report.origin = stringProperty(message, "origin");
    GObjectPtr<JSCValue> depth =
        GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(message, "depth"));
    // A depth that is missing, not a number or negative counts as 0, the top document: 2 stays 2,
    // while -1 becomes 0 instead of wrapping to a huge unsigned value.
    const gint32 levels =
        depth && jsc_value_is_number(depth.get()) ? jsc_value_to_int32(depth.get()) : 0;
    report.depth = levels > 0 ? static_cast<unsigned>(levels) : 0;
    GObjectPtr<JSCValue> frame =
        GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(message, "frame"));
    report.frameElement = frame && jsc_value_to_boolean(frame.get());
    report.frameAddress = stringProperty(message, "source");
    self->reports_.push_back(std::move(report));
    // Also a change of the full-screen element while the window stays full screen: a frame
    // taking the screen from the page is named again.
    if (self->pageFullScreen_) {
        self->awaitReports(FullScreenNotice::reportsSettle);
    }
}

// Starts the wait afresh each time, so every further report pushes the decision back and a burst
// from nested frames is judged once, as a whole.
void FullScreen::awaitReports(std::chrono::milliseconds wait) {
    removeSource(settleSource_);
    settleSource_ = g_timeout_add(milliseconds(wait), &FullScreen::reportsSettled, this);
}

gboolean FullScreen::reportsSettled(gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    // Returning G_SOURCE_REMOVE destroys this source, so its id is forgotten first; otherwise a
    // later removeSource would use a stale one.
    self->settleSource_ = 0;
    const std::string site = FullScreenNotice::site(self->reports_);
    self->reports_.clear();
    // noticeShown_ is tested apart from the site because shownSite_ starts out empty: a first
    // notice without a site would otherwise look like one already shown. Further reports that lead
    // to the same site do not bring the notice back.
    if (self->pageFullScreen_ && (!self->noticeShown_ || site != self->shownSite_)) {
        self->showNotice(site);
    }
    return G_SOURCE_REMOVE;
}

void FullScreen::showNotice(const std::string& site) {
    noticeShown_ = true;
    shownSite_ = site;
    gtk_label_set_text(GTK_LABEL(noticeLabel_), FullScreenNotice::text(site).c_str());
    gtk_widget_set_visible(notice_, TRUE);
    // A notice replacing another gets its full time, not what was left of the earlier one's.
    removeSource(hideSource_);
    hideSource_ =
        g_timeout_add(milliseconds(FullScreenNotice::shownFor), &FullScreen::noticeTimedOut, this);
}

gboolean FullScreen::noticeTimedOut(gpointer data) {
    auto* self = static_cast<FullScreen*>(data);
    // Cleared before hideNotice, which would otherwise remove the very source now running.
    // noticeShown_ stays true, so the same site is not announced again during this full screen.
    self->hideSource_ = 0;
    self->hideNotice();
    return G_SOURCE_REMOVE;
}

void FullScreen::hideNotice() {
    removeSource(hideSource_);
    gtk_widget_set_visible(notice_, FALSE);
}

// Follows the window's actual state, so it serves F11, Escape, the page and the window manager
// alike. On leaving, every bar is made visible, whatever its state was before.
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
