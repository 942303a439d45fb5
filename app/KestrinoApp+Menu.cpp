// The menus, built once at launch, and the dispatch of their commands.
#include "app/AppTexts.h"
#include "app/KestrinoApp.h"

namespace kestrino {

namespace {

using platform::Menu;
using platform::MenuCommand;
using platform::MenuItem;

// Pairs a title with the command it sends. An item without a key gets an empty string, so it has
// no shortcut of its own here.
MenuItem item(std::string title, MenuCommand command, std::string key = "") {
    return MenuItem{std::move(title), command, std::move(key), false};
}

// The other desktop's "Services", "Hide Others" and "Show All" have no counterpart here and are
// left out.
std::vector<Menu> mainMenu() {
    // The order of the pushes is the order of the menus, and the order inside each list is that of
    // its items. The command ties an item to its action, so a title can change freely, while a new
    // command of the controller's own also needs a case in activateMenuCommand().
    std::vector<Menu> menus;
    // Hide and quit have no case in activateMenuCommand(); the same goes for closing the window,
    // the whole edit menu and the whole window menu.
    menus.push_back(Menu{AppTexts::applicationMenu,
                         {item(AppTexts::about, MenuCommand::about),
                          item(AppTexts::checkForUpdates, MenuCommand::checkForUpdates),
                          item(AppTexts::settings, MenuCommand::settings, ","),
                          MenuItem::separator(), item(AppTexts::hide, MenuCommand::hide, "h"),
                          MenuItem::separator(), item(AppTexts::quit, MenuCommand::quit, "q")}});
    menus.push_back(Menu{AppTexts::fileMenu,
                         {item(AppTexts::showWindow, MenuCommand::showWindow, "0"),
                          item(AppTexts::closeWindow, MenuCommand::closeWindow, "w"),
                          item(AppTexts::printPage, MenuCommand::printPage, "p")}});
    menus.push_back(Menu{
        AppTexts::editMenu,
        {item(AppTexts::undo, MenuCommand::undo, "z"), item(AppTexts::cut, MenuCommand::cut, "x"),
         item(AppTexts::copy, MenuCommand::copy, "c"),
         item(AppTexts::paste, MenuCommand::paste, "v"),
         item(AppTexts::selectAll, MenuCommand::selectAll, "a")}});
    // Going back and forward use the bracket keys, and zooming uses plus and minus. The reset has
    // no key, and "0" is already taken by showWindow in the file menu.
    menus.push_back(
        Menu{AppTexts::viewMenu,
             {item(AppTexts::reload, MenuCommand::reload, "r"),
              item(AppTexts::goBack, MenuCommand::goBack, "["),
              item(AppTexts::goForward, MenuCommand::goForward, "]"), MenuItem::separator(),
              item(AppTexts::openInBrowser, MenuCommand::openInBrowser), MenuItem::separator(),
              item(AppTexts::zoomIn, MenuCommand::zoomIn, "+"),
              item(AppTexts::zoomOut, MenuCommand::zoomOut, "-"),
              item(AppTexts::zoomReset, MenuCommand::zoomReset)}});
    menus.push_back(Menu{AppTexts::windowMenu,
                         {item(AppTexts::minimize, MenuCommand::minimize, "m"),
                          item(AppTexts::maximize, MenuCommand::maximize),
                          item(AppTexts::arrangeInFront, MenuCommand::arrangeInFront)}});
    menus.push_back(Menu{AppTexts::helpMenu,
                         {item(AppTexts::helpPage, MenuCommand::helpPage),
                          item(AppTexts::feedback, MenuCommand::feedback),
                          item(AppTexts::support, MenuCommand::support),
                          item(AppTexts::privacy, MenuCommand::privacy)}});
    return menus;
}

}  // namespace

void KestrinoApp::buildMenubar() {
    // The controller is passed as a weak pointer, so the menubar does not keep it alive. It must
    // already be owned by a shared_ptr when this runs, as weak_from_this() is empty before that,
    // for example in the constructor.
    platform_.application.setMenubar(mainMenu(), weak_from_this());
}

void KestrinoApp::activateMenuCommand(platform::MenuCommand command) {
    using platform::MenuCommand;
    // Each case returns straight from its handler, so nothing can fall through into the next.
    // Because there is a default, a command added without a case compiles and then silently does
    // nothing when chosen.
    switch (command) {
        case MenuCommand::about:
            return about();
        case MenuCommand::checkForUpdates:
            // The updater may be absent, and then the menu item stays in place but choosing it has
            // no effect.
            if (updater) {
                updater->checkForUpdates();
            }
            return;
        case MenuCommand::settings:
            return settings();
        case MenuCommand::showWindow:
            return showWindow();
        case MenuCommand::printPage:
            return printPage();
        case MenuCommand::reload:
            return reload();
        case MenuCommand::openInBrowser:
            return openInBrowser();
        case MenuCommand::goBack:
            return goBack();
        case MenuCommand::goForward:
            return goForward();
        case MenuCommand::zoomIn:
            return zoomIn();
        case MenuCommand::zoomOut:
            return zoomOut();
        case MenuCommand::zoomReset:
            return zoomReset();
        case MenuCommand::helpPage:
            return helpPage();
        case MenuCommand::feedback:
            return feedback();
        case MenuCommand::support:
            return support();
        case MenuCommand::privacy:
            return privacy();
        default:
            // The toolkit's own (platform::isToolkitCommand): they never reach the controller.
            return;
    }
}

}  // namespace kestrino
