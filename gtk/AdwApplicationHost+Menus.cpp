// The menu bar's commands as application actions with their accelerators, and the editing
// and window commands the toolkit performs itself.
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "desktop/MenuKeys.h"
#include "gtk/AdwApplicationHost.h"

namespace kestrino::gtk {

namespace {

// The toolkit's accelerator for a key.
std::string accelerator(const desktop::Key& key) {
    return std::string(key.primary ? "<Primary>" : "") + (key.alt ? "<Alt>" : "") + key.name;
}

// Editing commands and the engine's command for each, with the text field's action for it.
struct EditingCommand {
    platform::MenuCommand command;
    const char* engineCommand;
    const char* fieldAction;
};

constexpr EditingCommand editingCommands[] = {
    {platform::MenuCommand::undo, WEBKIT_EDITING_COMMAND_UNDO, "text.undo"},
    {platform::MenuCommand::cut, WEBKIT_EDITING_COMMAND_CUT, "clipboard.cut"},
    {platform::MenuCommand::copy, WEBKIT_EDITING_COMMAND_COPY, "clipboard.copy"},
    {platform::MenuCommand::paste, WEBKIT_EDITING_COMMAND_PASTE, "clipboard.paste"},
    {platform::MenuCommand::selectAll, WEBKIT_EDITING_COMMAND_SELECT_ALL, "selection.select-all"},
};

const EditingCommand* editingCommand(platform::MenuCommand command) {
    for (const EditingCommand& editing : editingCommands) {
        if (editing.command == command) {
            return &editing;
        }
    }
    return nullptr;
}

// The detailed action of a command's menu item and accelerators.
std::string detailedAction(const platform::MenuCommandEntry& entry) {
    return std::string(entry.performer == platform::MenuPerformer::window ? "win." : "app.") +
           entry.action;
}

// A window's own command, on that window: closing, minimising, maximising, and the editing
// commands, which go to whatever in it has the keyboard focus, the page or a text field.
void performWindowCommand(GtkWindow* window, platform::MenuCommand command) {
    using platform::MenuCommand;
    if (command == MenuCommand::closeWindow) {
        gtk_window_close(window);
    } else if (command == MenuCommand::minimize) {
        gtk_window_minimize(window);
    } else if (command == MenuCommand::maximize) {
        if (gtk_window_is_maximized(window)) {
            gtk_window_unmaximize(window);
        } else {
            gtk_window_maximize(window);
        }
    } else if (const EditingCommand* editing = editingCommand(command)) {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
        for (GtkWidget* widget = focus; widget; widget = gtk_widget_get_parent(widget)) {
            if (WEBKIT_IS_WEB_VIEW(widget)) {
                webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(widget),
                                                        editing->engineCommand);
                return;
            }
        }
        if (focus) {
            gtk_widget_activate_action(focus, editing->fieldAction, nullptr);
        }
    }
}

struct MenuActivation {
    AdwApplicationHost* host;
    platform::MenuCommand command;
};

}  // namespace

void AdwApplicationHost::setMenubar(const std::vector<platform::Menu>& menus,
                                    std::weak_ptr<platform::MenuActionHandler> handler) {
    menuHandler_ = std::move(handler);
    GObjectPtr<GMenu> bar = GObjectPtr<GMenu>::adopt(g_menu_new());
    for (const auto& menu : menus) {
        GObjectPtr<GMenu> submenu = GObjectPtr<GMenu>::adopt(g_menu_new());
        GObjectPtr<GMenu> section = GObjectPtr<GMenu>::adopt(g_menu_new());
        for (const auto& item : menu.items) {
            if (item.isSeparator) {
                g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
                section = GObjectPtr<GMenu>::adopt(g_menu_new());
                continue;
            }
            addMenuAction(item.command);
            const std::string detailed = detailedAction(platform::menuCommandEntry(item.command));
            GObjectPtr<GMenuItem> entry =
                GObjectPtr<GMenuItem>::adopt(g_menu_item_new(item.title.c_str(), detailed.c_str()));
            const desktop::MenuItemKeys keys = desktop::menuItemKeys(item);
            if (keys.shown) {
                // Shown in the menu. Editing keys are no application accelerators, which would
                // take them before the page: they reach the focused page, and the engine handles
                // them there, all but Ctrl+Z, which comes back to the window's page undo keys.
                g_menu_item_set_attribute(entry.get(), "accel", "s",
                                          accelerator(*keys.shown).c_str());
            }
            if (!keys.bound.empty()) {
                std::vector<std::string> accels;
                for (const desktop::Key& key : keys.bound) {
                    accels.push_back(accelerator(key));
                }
                std::vector<const char*> list;
                for (const auto& text : accels) {
                    list.push_back(text.c_str());
                }
                list.push_back(nullptr);
                gtk_application_set_accels_for_action(gtkApplication(), detailed.c_str(),
                                                      list.data());
            }
            g_menu_append_item(section.get(), entry.get());
        }
        g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
        g_menu_append_submenu(bar.get(), menu.title.c_str(), G_MENU_MODEL(submenu.get()));
    }
    gtk_application_set_menubar(gtkApplication(), G_MENU_MODEL(bar.get()));
    updateEnabledActions();
}

void AdwApplicationHost::addMenuAction(platform::MenuCommand command) {
    const platform::MenuCommandEntry& entry = platform::menuCommandEntry(command);
    const char* name = entry.action;
    // Every window has its own (addWindowActions).
    if (entry.performer == platform::MenuPerformer::window ||
        g_action_map_lookup_action(G_ACTION_MAP(application_.get()), name)) {
        return;
    }
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    auto* activation = new MenuActivation{this, command};
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
            auto* what = static_cast<MenuActivation*>(data);
            if (what->host->performToolkitCommand(what->command)) {
                return;
            }
            if (auto handler = what->host->menuHandler_.lock()) {
                handler->activateMenuCommand(what->command);
            }
        }),
        activation, +[](gpointer data, GClosure*) { delete static_cast<MenuActivation*>(data); },
        G_CONNECT_DEFAULT);
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(action));
    if (entry.performer == platform::MenuPerformer::controller) {
        validatedActions_.emplace_back(command, action);
    }
    g_object_unref(action);
}

void AdwApplicationHost::updateEnabledActions() {
    auto handler = menuHandler_.lock();
    for (const auto& [command, action] : validatedActions_) {
        g_simple_action_set_enabled(action,
                                    handler ? handler->isMenuCommandEnabled(command) : FALSE);
    }
}

bool AdwApplicationHost::performToolkitCommand(platform::MenuCommand command) {
    using platform::MenuCommand;
    if (!isToolkitCommand(command)) {
        return false;
    }
    if (command == MenuCommand::quit) {
        requestQuit();
        return true;
    }
    if (command == MenuCommand::hide) {
        // Hiding an application on this desktop is minimising its windows.
        for (GList* item = gtk_application_get_windows(gtkApplication()); item; item = item->next) {
            if (gtk_widget_get_visible(GTK_WIDGET(item->data))) {
                gtk_window_minimize(GTK_WINDOW(item->data));
            }
        }
    } else if (command == MenuCommand::arrangeInFront) {
        for (GList* item = gtk_application_get_windows(gtkApplication()); item; item = item->next) {
            if (gtk_widget_get_visible(GTK_WIDGET(item->data))) {
                gtk_window_present(GTK_WINDOW(item->data));
            }
        }
    }
    return true;
}

void AdwApplicationHost::addWindowActions(GtkWindow* window) {
    // An application window is the "win" action map itself; any other window of the application
    // (settings, updates, about) gets a group of its own under that name.
    GActionMap* actions = nullptr;
    if (GTK_IS_APPLICATION_WINDOW(window)) {
        actions = G_ACTION_MAP(window);
    } else {
        GObjectPtr<GSimpleActionGroup> group =
            GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
        gtk_widget_insert_action_group(GTK_WIDGET(window), "win", G_ACTION_GROUP(group.get()));
        actions = G_ACTION_MAP(group.get());
    }
    for (const platform::MenuCommandEntry& entry : platform::menuCommands) {
        if (entry.performer != platform::MenuPerformer::window ||
            g_action_map_lookup_action(actions, entry.action)) {
            continue;
        }
        GObjectPtr<GSimpleAction> action =
            GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(entry.action, nullptr));
        // Disconnected when the window goes, so the action never reaches a window that is gone.
        g_signal_connect_object(
            action.get(), "activate",
            G_CALLBACK(+[](GSimpleAction* activated, GVariant*, gpointer data) {
                const std::string_view name = g_action_get_name(G_ACTION(activated));
                for (const platform::MenuCommandEntry& row : platform::menuCommands) {
                    if (row.performer == platform::MenuPerformer::window && name == row.action) {
                        performWindowCommand(GTK_WINDOW(data), row.command);
                        return;
                    }
                }
            }),
            window, G_CONNECT_DEFAULT);
        g_action_map_add_action(actions, G_ACTION(action.get()));
    }
}

}  // namespace kestrino::gtk
