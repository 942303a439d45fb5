#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrino::platform {

// Every command a menu item can give.
enum class MenuCommand {
    // Performed by the controller.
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
    // Performed by the toolkit: on the application, the front window or the focused content.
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

// The toolkit performs these itself; the others go to the MenuActionHandler.
constexpr bool isToolkitCommand(MenuCommand command) {
    switch (command) {
        case MenuCommand::about:
        case MenuCommand::checkForUpdates:
        case MenuCommand::settings:
        case MenuCommand::showWindow:
        case MenuCommand::printPage:
        case MenuCommand::reload:
        case MenuCommand::openInBrowser:
        case MenuCommand::goBack:
        case MenuCommand::goForward:
        case MenuCommand::zoomIn:
        case MenuCommand::zoomOut:
        case MenuCommand::zoomReset:
        case MenuCommand::helpPage:
        case MenuCommand::feedback:
        case MenuCommand::support:
        case MenuCommand::privacy:
            return false;
        case MenuCommand::hide:
        case MenuCommand::quit:
        case MenuCommand::closeWindow:
        case MenuCommand::undo:
        case MenuCommand::cut:
        case MenuCommand::copy:
        case MenuCommand::paste:
        case MenuCommand::selectAll:
        case MenuCommand::minimize:
        case MenuCommand::maximize:
        case MenuCommand::arrangeInFront:
            return true;
    }
    return true;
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
    virtual void performMenuCommand(MenuCommand command) = 0;
    virtual bool validateMenuCommand(MenuCommand command) const = 0;
};

}  // namespace kestrino::platform
