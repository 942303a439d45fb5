/*
 * Builds a fresh window for each content the updater wants shown and passes the user's answer back
 * through a single stored callback. Showing content replaces the callback, destroys the window on
 * screen and assembles a new one; a click reads the choice attached to its button and reports it,
 * while Escape and the close button both arrive as a close request and report a dismissal. At most
 * one window exists at a time, and the signal handlers carry a raw pointer to this object, so the
 * window has to be gone before the object is.
 */
#include "gtk/updater/AdwUpdateWindows.h"

#include <utility>

#include "gtk/GtkTexts.h"

namespace kestrino::gtk {

namespace {

// The key under which each button carries its UpdateChoice as an integer; show() writes it and
// buttonClicked() reads it.
constexpr const char* choiceKey = "kestrino-update-choice";
// Widths and height in pixels. A window without notes gets only a width, and its height follows
// from its content.
constexpr int width = 440;
constexpr int widthWithNotes = 520;
constexpr int heightWithNotes = 460;

// A left-aligned label that wraps at words, or inside a word too long for the line. styleClass may
// be null for the plain look.
GtkWidget* wrappingLabel(const std::string& text, const char* styleClass) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_set_halign(label, GTK_ALIGN_FILL);
    if (styleClass) {
        gtk_widget_add_css_class(label, styleClass);
    }
    return label;
}

GtkWidget* releaseNotesView(const std::string& notes) {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    for (auto* setMargin : {gtk_text_view_set_left_margin, gtk_text_view_set_right_margin,
                            gtk_text_view_set_top_margin, gtk_text_view_set_bottom_margin}) {
        setMargin(GTK_TEXT_VIEW(view), 12);
    }
    // Plain text: a buffer's text is never read as markup.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), notes.c_str(), -1);

    GtkWidget* scrolled = gtk_scrolled_window_new();
    // No horizontal scrolling, since the text wraps to the width; the vertical bar appears only
    // when the notes are taller than the view.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    gtk_widget_set_vexpand(scrolled, TRUE);
    // Asks for at least 200 pixels of height and leaves the width (-1) to the layout; the expand
    // flag above lets the notes take the spare height as the window grows.
    gtk_widget_set_size_request(scrolled, -1, 200);
    gtk_widget_add_css_class(scrolled, "card");
    return scrolled;
}

}  // namespace

AdwUpdateWindows::~AdwUpdateWindows() {
    destroyWindow();
}

void AdwUpdateWindows::makeWindow() {
    GtkWidget* window = adw_window_new();
    // GTK holds the first reference to a toplevel window itself, so this takes a further one
    // rather than adopting it. window_ thus stays valid until destroyWindow() lets go.
    window_ = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(window));
    gtk_window_set_title(window_.get(), texts::updateWindowTitle);
    gtk_window_set_application(window_.get(), application_);
    g_signal_connect(window, "close-request", G_CALLBACK(closeRequested), this);

    // Escape activates the window's own close action, which emits close-request, so it takes the
    // same path as the close button and ends in closeRequested().
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(shortcuts),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                         gtk_named_action_new("window.close")));
    gtk_widget_add_controller(window, shortcuts);
}

void AdwUpdateWindows::show(const platform::UpdateWindowContent& content,
                            std::function<void(platform::UpdateChoice)> chosen) {
    // The old callback is dropped without being told anything. When show() is called from inside
    // that callback, the caller's copy in report() or closeRequested() keeps it alive until it
    // returns.
    chosen_ = std::move(chosen);
    // Each content gets a window of its own, sized for it as it first shows: a window on screen
    // keeps its size when its content changes, which cut off the report that followed the
    // shorter "checking" content.
    destroyWindow();
    makeWindow();

    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(page), adw_header_bar_new());

    GtkWidget* body = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_start(body, 24);
    gtk_widget_set_margin_end(body, 24);
    gtk_widget_set_margin_top(body, 12);
    gtk_widget_set_margin_bottom(body, 24);
    gtk_widget_set_vexpand(body, TRUE);

    GtkWidget* headingRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    if (content.busy) {
        GtkWidget* spinner = gtk_spinner_new();
        gtk_spinner_start(GTK_SPINNER(spinner));
        gtk_box_append(GTK_BOX(headingRow), spinner);
    }
    GtkWidget* heading = wrappingLabel(content.heading, "title-3");
    gtk_widget_set_hexpand(heading, TRUE);
    gtk_box_append(GTK_BOX(headingRow), heading);
    gtk_box_append(GTK_BOX(body), headingRow);
    if (!content.body.empty()) {
        gtk_box_append(GTK_BOX(body), wrappingLabel(content.body, nullptr));
    }
    if (content.releaseNotes) {
        gtk_box_append(GTK_BOX(body), wrappingLabel(texts::releaseNotes, "heading"));
        gtk_box_append(GTK_BOX(body), releaseNotesView(*content.releaseNotes));
    }

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    gtk_widget_set_valign(buttons, GTK_ALIGN_END);
    gtk_widget_set_vexpand(buttons, TRUE);
    gtk_widget_set_margin_top(buttons, 12);
    GtkWidget* defaultButton = nullptr;
    for (const auto& wanted : content.buttons) {
        GtkWidget* button = gtk_button_new_with_label(wanted.label.c_str());
        // The enum value travels inside the pointer itself, so there is nothing to allocate or
        // free.
        g_object_set_data(G_OBJECT(button), choiceKey,
                          GINT_TO_POINTER(static_cast<int>(wanted.choice)));
        // The button dies with the window's content, which this object replaces or destroys
        // before it goes itself.
        g_signal_connect(button, "clicked", G_CALLBACK(buttonClicked), this);
        // If several buttons are marked as suggested, each gets the style but the last one becomes
        // the default.
        if (wanted.suggested) {
            gtk_widget_add_css_class(button, "suggested-action");
            defaultButton = button;
        }
        gtk_box_append(GTK_BOX(buttons), button);
    }
    gtk_box_append(GTK_BOX(body), buttons);
    gtk_box_append(GTK_BOX(page), body);

    adw_window_set_content(ADW_WINDOW(window_.get()), page);
    // With no suggested button this passes null, which leaves the window without a default, and
    // Enter then triggers nothing by itself.
    gtk_window_set_default_widget(window_.get(), defaultButton);
    if (content.releaseNotes) {
        gtk_window_set_resizable(window_.get(), TRUE);
        gtk_window_set_default_size(window_.get(), widthWithNotes, heightWithNotes);
    } else {
        gtk_window_set_resizable(window_.get(), FALSE);
        gtk_window_set_default_size(window_.get(), width, -1);
    }
    if (defaultButton) {
        gtk_widget_grab_focus(defaultButton);
    }
    gtk_window_present(window_.get());
}

void AdwUpdateWindows::close() {
    // Clearing the callback first means that closing from the program's side reports no choice,
    // unlike a close by the user.
    chosen_ = nullptr;
    destroyWindow();
}

void AdwUpdateWindows::destroyWindow() {
    if (!window_) {
        return;
    }
    // window_ is emptied before any teardown, so a nested call finds nothing to destroy and
    // returns at once. The local reference keeps the window valid through the calls below.
    const auto window = std::exchange(window_, {});
    // Removes the close-request handler, so the window can no longer call back into this object.
    g_signal_handlers_disconnect_by_data(window.get(), this);
    // The window keeps no pointer to a button that is going: a default widget that is gone
    // trips GTK up when the window is finalised after the main loop ended.
    gtk_window_set_default_widget(window.get(), nullptr);
    gtk_window_set_focus(window.get(), nullptr);
    // Its buttons go with it, so none can report after this.
    gtk_window_destroy(window.get());
}

void AdwUpdateWindows::report(platform::UpdateChoice choice) {
    // The receiver may show other content or close the window; keep the callback alive meanwhile.
    auto chosen = chosen_;
    // The callback stays stored after a click, so a window that remains open can report again.
    if (chosen) {
        chosen(choice);
    }
}

void AdwUpdateWindows::buttonClicked(GtkButton* button, gpointer data) {
    const int choice = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), choiceKey));
    static_cast<AdwUpdateWindows*>(data)->report(static_cast<platform::UpdateChoice>(choice));
}

gboolean AdwUpdateWindows::closeRequested(GtkWindow*, gpointer data) {
    auto* self = static_cast<AdwUpdateWindows*>(data);
    // Taking the callback out before the teardown makes a dismissal report once. It is called
    // last, when this object is already without a window, so the receiver may call show() again
    // from within it; nothing here touches self afterwards.
    auto chosen = std::exchange(self->chosen_, nullptr);
    self->destroyWindow();
    if (chosen) {
        chosen(platform::UpdateChoice::dismissed);
    }
    return TRUE;  // destroyed already
}

}  // namespace kestrino::gtk
