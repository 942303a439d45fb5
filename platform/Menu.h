#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrino::platform {

// Where a menu item's action goes.
enum class MenuTarget {
    controller,      // the application's own commands
    application,     // the toolkit's standard application commands (quit, hide)
    updater,         // the updater's check for updates
    responderChain,  // the focused window or web content (editing, closing, minimising)
};

struct MenuItem {
    std::string title;
    std::string action;  // a selector name such as "zoomIn:"; empty for none
    std::string key;     // one character, empty for none; always with Ctrl
    bool withOption = false;
    MenuTarget target = MenuTarget::controller;
    bool isSeparator = false;

    static MenuItem separator() {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
};

enum class MenuRole { plain, application, services, windows, help };

struct Menu {
    std::string title;
    MenuRole role = MenuRole::plain;
    std::vector<MenuItem> items;
};

// Receives the actions of items targeted at the controller or the updater, and says which of
// them are enabled. Asked again whenever the web view's history changes.
class MenuActionHandler {
public:
    virtual ~MenuActionHandler() = default;
    virtual void performMenuAction(const std::string& action) = 0;
    virtual bool validateMenuItem(const std::string& action) const = 0;
};

}  // namespace kestrino::platform
