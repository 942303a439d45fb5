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
    toolkit,     // the toolkit itself, on the application
    window,      // the toolkit itself, on the window the command comes from or its focused content
};

// What a command's key does.
enum class MenuKeyUse {
    bound,       // the key gives the command
    leftToPage,  // shown in the menu but not bound: the focused page or text field handles it
                 // itself, and a bound key is taken before the page sees it
};

// A further key that gives a command, the one every browser on this desktop has for it: its name
// as the desktop's key tables have it ("F5", "Left"), alone or with Alt. No name: none.
struct MenuExtraKey {
    bool alt = false;
    std::string_view name;
};

struct MenuCommandEntry {
    MenuCommand command;
    // The action's name: the application's ("app.") for every command but the window's own, which
    // each window has ("win."). The page's context menu finds the history actions by these names.
    const char* action;
    MenuPerformer performer;
    MenuKeyUse keyUse;
    MenuExtraKey extraKey;
};

// The one list of the commands, with their actions, who performs them and their keys' use.
// clang-format off: one row a line
inline constexpr MenuCommandEntry menuCommands[] = {
    {MenuCommand::about, "about", MenuPerformer::controller, MenuKeyUse::bound, {}},
    // The updater shows the check and its result in windows of its own.
    {MenuCommand::checkForUpdates, "checkForUpdates", MenuPerformer::always, MenuKeyUse::bound, {}},
    {MenuCommand::settings, "settings", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::showWindow, "showWindow", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::printPage, "printPage", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::reload, "reload", MenuPerformer::controller, MenuKeyUse::bound, {false, "F5"}},
    {MenuCommand::openInBrowser, "openInBrowser", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::goBack, "goBack", MenuPerformer::controller, MenuKeyUse::bound, {true, "Left"}},
    {MenuCommand::goForward, "goForward", MenuPerformer::controller, MenuKeyUse::bound, {true, "Right"}},
    {MenuCommand::zoomIn, "zoomIn", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::zoomOut, "zoomOut", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::zoomReset, "zoomReset", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::helpPage, "helpPage", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::feedback, "feedback", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::support, "support", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::privacy, "privacy", MenuPerformer::controller, MenuKeyUse::bound, {}},
    {MenuCommand::hide, "hide", MenuPerformer::toolkit, MenuKeyUse::bound, {}},
    // The same action the desktop's own quit request (`gapplication action ... quit`) runs.
    {MenuCommand::quit, "quit", MenuPerformer::toolkit, MenuKeyUse::bound, {}},
    {MenuCommand::closeWindow, "close", MenuPerformer::window, MenuKeyUse::bound, {}},
    {MenuCommand::undo, "undo", MenuPerformer::window, MenuKeyUse::leftToPage, {}},
    {MenuCommand::cut, "cut", MenuPerformer::window, MenuKeyUse::leftToPage, {}},
    {MenuCommand::copy, "copy", MenuPerformer::window, MenuKeyUse::leftToPage, {}},
    {MenuCommand::paste, "paste", MenuPerformer::window, MenuKeyUse::leftToPage, {}},
    {MenuCommand::selectAll, "selectAll", MenuPerformer::window, MenuKeyUse::leftToPage, {}},
    {MenuCommand::minimize, "minimize", MenuPerformer::window, MenuKeyUse::bound, {}},
    {MenuCommand::maximize, "maximize", MenuPerformer::window, MenuKeyUse::bound, {}},
    {MenuCommand::arrangeInFront, "arrangeInFront", MenuPerformer::toolkit, MenuKeyUse::bound, {}},
};
// clang-format on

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
    const MenuPerformer performer = menuCommandEntry(command).performer;
    return performer == MenuPerformer::toolkit || performer == MenuPerformer::window;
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
