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
    return command >= MenuCommand::hide;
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
