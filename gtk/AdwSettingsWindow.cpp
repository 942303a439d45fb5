/*
 * Builds a small window of check boxes, each with a wrapped explanation under it, and reports
 * every change of a box to the function the spec gave for it. The constructor makes the whole
 * widget tree and sets the initial states. After that, control comes in only through the two
 * toggle handlers and present. Closing merely hides the window, so the same widgets serve the next
 * present. The handlers hold a raw pointer to this object, which is why the destructor disconnects
 * them.
 */
#include "gtk/AdwSettingsWindow.h"

#include "gtk/ToolkitCompat.h"

namespace kestrino::gtk {

namespace {

// The window's fixed width and the room round its choices.
constexpr int width = 440;
constexpr int spacing = 18;
// Applied on the left and on the right, so of a width of 440 the stack keeps 440 - 2 * 28 = 384
// for its text.
constexpr int margin = 28;

}  // namespace

AdwSettingsWindow::AdwSettingsWindow(GtkApplication* application,
                                     const platform::SettingsWindowSpec& spec)
    : window_(GObjectPtr<GtkWidget>::retain(adw_window_new())), onToggle_(spec.onToggle) {
    gtk_window_set_application(GTK_WINDOW(window_.get()), application);
    gtk_window_set_title(GTK_WINDOW(window_.get()), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), width, spec.height);
    gtk_window_set_resizable(GTK_WINDOW(window_.get()), FALSE);
    // Without this, closing would destroy the window and its check boxes, while this object still
    // holds pointers to them for present and the destructor.
    gtk_window_set_hide_on_close(GTK_WINDOW(window_.get()), TRUE);

    GtkWidget* header = adw_header_bar_new();
    // Titled and closable only: no minimise or maximise button.
    adw_header_bar_set_decoration_layout(ADW_HEADER_BAR(header), ":close");

    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
    // Together with vexpand, the stack is given all the height left over but sits in the middle of
    // it, with equal space above and below.
    gtk_widget_set_valign(stack, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(stack, TRUE);
    gtk_widget_set_margin_start(stack, margin);
    gtk_widget_set_margin_end(stack, margin);
    checkbox_ = gtk_check_button_new_with_label(spec.checkboxTitle.c_str());
    // Set before the signal is connected, so that showing the stored state does not run onToggle
    // as if the user had changed it.
    gtk_check_button_set_active(GTK_CHECK_BUTTON(checkbox_), spec.checkboxOn);
    gtk_widget_set_halign(checkbox_, GTK_ALIGN_START);
    g_signal_connect(checkbox_, "toggled", G_CALLBACK(toggled), this);
    GtkWidget* label = gtk_label_new(spec.explanation.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_add_css_class(label, "dim-label");
    gtk_box_append(GTK_BOX(stack), checkbox_);
    gtk_box_append(GTK_BOX(stack), label);
    for (const auto& more : spec.moreCheckboxes) {
        // Each further choice with its explanation right under it, as the first.
        GtkWidget* group = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
        GtkWidget* checkbox = gtk_check_button_new_with_label(more.title.c_str());
        gtk_check_button_set_active(GTK_CHECK_BUTTON(checkbox), more.on);
        gtk_widget_set_halign(checkbox, GTK_ALIGN_START);
        GtkWidget* explanation = gtk_label_new(more.explanation.c_str());
        gtk_label_set_wrap(GTK_LABEL(explanation), TRUE);
        gtk_label_set_xalign(GTK_LABEL(explanation), 0.0f);
        gtk_widget_add_css_class(explanation, "dim-label");
        gtk_box_append(GTK_BOX(group), checkbox);
        gtk_box_append(GTK_BOX(group), explanation);
        gtk_box_append(GTK_BOX(stack), group);
        // The handler finds its function by looking the widget up in this list, so the pair goes
        // in before the signal is connected. The initial state was again set earlier, unreported.
        moreCheckboxes_.emplace_back(checkbox, more.onToggle);
        g_signal_connect(checkbox, "toggled", G_CALLBACK(moreToggled), this);
    }
    GtkWidget* layout = compat::underHeaderBar(header, stack);
    compat::setHeaderBarFlat(layout, header, true);
    adw_window_set_content(ADW_WINDOW(window_.get()), layout);

    // Escape closes it, as any small window of settings on this desktop.
    GtkEventController* keys = gtk_shortcut_controller_new();
    // The window.close action is built into GtkWindow and takes the same route as the close
    // button, so Escape hides the window too.
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                         gtk_named_action_new("window.close")));
    gtk_widget_add_controller(window_.get(), keys);
}

AdwSettingsWindow::~AdwSettingsWindow() {
    // GTK keeps its own reference to a toplevel, so the boxes may live on after this object and
    // must not call back into it.
    g_signal_handlers_disconnect_by_data(checkbox_, this);
    for (const auto& [checkbox, onToggle] : moreCheckboxes_) {
        g_signal_handlers_disconnect_by_data(checkbox, this);
    }
}

// Serves all the further boxes. With three of them, toggling the second passes over the first,
// runs the second's function with its new state, then still compares the third. Because the loop
// goes on after the match, that function must not destroy this object. An empty function is
// skipped, since calling one would throw.
void AdwSettingsWindow::moreToggled(GtkCheckButton* button, gpointer data) {
    auto* self = static_cast<AdwSettingsWindow*>(data);
    for (const auto& [checkbox, onToggle] : self->moreCheckboxes_) {
        if (checkbox == GTK_WIDGET(button) && onToggle) {
            onToggle(gtk_check_button_get_active(button));
        }
    }
}

void AdwSettingsWindow::toggled(GtkCheckButton* button, gpointer data) {
    auto* self = static_cast<AdwSettingsWindow*>(data);
    if (self->onToggle_) {
        self->onToggle_(gtk_check_button_get_active(button));
    }
}

void AdwSettingsWindow::present() {
    gtk_window_present(GTK_WINDOW(window_.get()));
}

}  // namespace kestrino::gtk
