#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino::platform {

// Every command a menu item can give, in the order of the table below.
enum class MenuCommand {
    about,
    checkForUpdates,
    settings,
    showWindow,
    printPage,
    reload,
    openInBrowser,
    goBack,
    goForward,
    zoomIn,
    zoomOut,
    zoomReset,
    helpPage,
    feedback,
    support,
    privacy,
    hide,
    quit,
    closeWindow,
    undo,
    cut,
    copy,
    paste,
    selectAll,
    minimize,
    maximize,
    arrangeInFront,
};

// Who performs a command.
enum class MenuPerformer {
    controller,  // through the MenuActionHandler, which also says whether it is enabled
    always,      // the controller, and always enabled
    toolkit,     // the toolkit itself: on the application, the front window or the focused content
};

struct MenuCommandEntry {
    MenuCommand command;
    // The application's action ("app." and this). The page's context menu finds the history
    // actions by these names.
    const char* action;
    MenuPerformer performer;
};

// The one list of the commands, with their actions and who performs them.
inline constexpr MenuCommandEntry menuCommands[] = {
    {MenuCommand::about, "about", MenuPerformer::controller},
    // The updater shows the check and its result in windows of its own.
    {MenuCommand::checkForUpdates, "checkForUpdates", MenuPerformer::always},
    {MenuCommand::settings, "settings", MenuPerformer::controller},
    {MenuCommand::showWindow, "showWindow", MenuPerformer::controller},
    {MenuCommand::printPage, "printPage", MenuPerformer::controller},
    {MenuCommand::reload, "reload", MenuPerformer::controller},
    {MenuCommand::openInBrowser, "openInBrowser", MenuPerformer::controller},
    {MenuCommand::goBack, "goBack", MenuPerformer::controller},
    {MenuCommand::goForward, "goForward", MenuPerformer::controller},
    {MenuCommand::zoomIn, "zoomIn", MenuPerformer::controller},
    {MenuCommand::zoomOut, "zoomOut", MenuPerformer::controller},
    {MenuCommand::zoomReset, "zoomReset", MenuPerformer::controller},
    {MenuCommand::helpPage, "helpPage", MenuPerformer::controller},
    {MenuCommand::feedback, "feedback", MenuPerformer::controller},
    {MenuCommand::support, "support", MenuPerformer::controller},
    {MenuCommand::privacy, "privacy", MenuPerformer::controller},
    {MenuCommand::hide, "hide", MenuPerformer::toolkit},
    // The same action the desktop's own quit request (`gapplication action ... quit`) runs.
    {MenuCommand::quit, "quit", MenuPerformer::toolkit},
    {MenuCommand::closeWindow, "close", MenuPerformer::toolkit},
    {MenuCommand::undo, "undo", MenuPerformer::toolkit},
    {MenuCommand::cut, "cut", MenuPerformer::toolkit},
    {MenuCommand::copy, "copy", MenuPerformer::toolkit},
    {MenuCommand::paste, "paste", MenuPerformer::toolkit},
    {MenuCommand::selectAll, "selectAll", MenuPerformer::toolkit},
    {MenuCommand::minimize, "minimize", MenuPerformer::toolkit},
    {MenuCommand::maximize, "maximize", MenuPerformer::toolkit},
    {MenuCommand::arrangeInFront, "arrangeInFront", MenuPerformer::toolkit},
};

// One row per command, in the order of MenuCommand, each with an action of its own: a second
// command under a taken name would run the first one's action.
constexpr bool menuCommandsWellFormed() {
    for (std::size_t index = 0; index < std::size(menuCommands); ++index) {
        if (static_cast<std::size_t>(menuCommands[index].command) != index ||
            std::string_view(menuCommands[index].action).empty()) {
            return false;
        }
        for (std::size_t other = 0; other < index; ++other) {
            if (std::string_view(menuCommands[other].action) == menuCommands[index].action) {
                return false;
            }
        }
    }
    return std::size(menuCommands) == static_cast<std::size_t>(MenuCommand::arrangeInFront) + 1;
}
static_assert(menuCommandsWellFormed(), "one row per command, in order, each its own action");

constexpr const MenuCommandEntry& menuCommandEntry(MenuCommand command) {
    return menuCommands[static_cast<std::size_t>(command)];
}

// The toolkit performs these itself; the others go to the MenuActionHandler.
constexpr bool isToolkitCommand(MenuCommand command) {
    return menuCommandEntry(command).performer == MenuPerformer::toolkit;
}

struct MenuItem {
    std::string title;
    MenuCommand command = MenuCommand::about;
    std::string key;  // one character, empty for none; always with Ctrl
    bool isSeparator = false;

    static MenuItem separator() {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

// Receives the commands the controller performs, and says which of them are enabled. Asked
// again whenever the web view's history changes.
class MenuActionHandler {
public:
    virtual ~MenuActionHandler() = default;
    virtual void activateMenuCommand(MenuCommand command) = 0;
    virtual bool isMenuCommandEnabled(MenuCommand command) const = 0;
};

}  // namespace kestrino::platform
