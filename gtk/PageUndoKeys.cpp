#include "gtk/PageUndoKeys.h"

#include <webkit/webkit.h>

#include <array>

namespace kestrino::gtk {

namespace {

// The web view that has the keyboard focus within container, if any.
WebKitWebView* focusedPage(GtkWidget* container) {
    GtkRoot* root = gtk_widget_get_root(container);
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    for (GtkWidget* widget = focus; widget && widget != container;
         widget = gtk_widget_get_parent(widget)) {
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            return WEBKIT_WEB_VIEW(widget);
        }
    }
    return nullptr;
}

gboolean runEditingCommand(GtkWidget* container, GVariant*, gpointer command) {
    WebKitWebView* page = focusedPage(container);
    if (!page) {
        // Not the page's key: let it go on to the window.
        return FALSE;
    }
    webkit_web_view_execute_editing_command(page, static_cast<const char*>(command));
    return TRUE;
}

}  // namespace

void addPageUndoKeys(GtkWidget* container) {
    struct Key {
        const char* trigger;
        const char* command;
    };
    static constexpr std::array keys{Key{"<Control>z", WEBKIT_EDITING_COMMAND_UNDO},
                                     Key{"<Control><Shift>z", WEBKIT_EDITING_COMMAND_REDO}};
    GtkEventController* controller = gtk_shortcut_controller_new();
    gtk_event_controller_set_name(controller, "kestrino-page-undo-keys");
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
    for (const auto& key : keys) {
        // Each call takes over what it is given: the trigger and action go to the shortcut, the
        // shortcut to the controller, and the controller to the container.
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(controller),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(key.trigger),
                             gtk_callback_action_new(runEditingCommand,
                                                     const_cast<char*>(key.command), nullptr)));
    }
    gtk_widget_add_controller(container, controller);
}

}  // namespace kestrino::gtk
