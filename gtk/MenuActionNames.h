/*
 * Maps menu commands to the fixed action names under which GTK finds them. Code that registers an
 * action and code that refers to it must agree on the string, so both can take it from here. Being
 * constexpr and returning literals, the function allocates nothing, and its result stays valid for
 * the whole run.
 */
#pragma once

#include "platform/Menu.h"

// The application's action for each menu command, by the name GTK knows it under ("app." and
// this). The page's context menu finds the history actions by these names.
namespace kestrino::gtk {

constexpr const char* menuActionName(platform::MenuCommand command) {
    using platform::MenuCommand;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a command added without a name.
    switch (command) {
        case MenuCommand::about:
            return "about";
        case MenuCommand::checkForUpdates:
            return "checkForUpdates";
        case MenuCommand::settings:
            return "settings";
        case MenuCommand::showWindow:
            return "showWindow";
        case MenuCommand::printPage:
            return "printPage";
        case MenuCommand::reload:
            return "reload";
        case MenuCommand::openInBrowser:
            return "openInBrowser";
        case MenuCommand::goBack:
            return "goBack";
        case MenuCommand::goForward:
            return "goForward";
        case MenuCommand::zoomIn:
            return "zoomIn";
        case MenuCommand::zoomOut:
            return "zoomOut";
        case MenuCommand::zoomReset:
            return "zoomReset";
        case MenuCommand::helpPage:
            return "helpPage";
        case MenuCommand::feedback:
            return "feedback";
        case MenuCommand::support:
            return "support";
        case MenuCommand::privacy:
            return "privacy";
        case MenuCommand::hide:
            return "hide";
        case MenuCommand::quit:
            // This name and that of closeWindow differ from their enumerators: the full action
            // names are app.terminate and app.close.
            return "terminate";
        case MenuCommand::closeWindow:
            return "close";
        case MenuCommand::undo:
            return "undo";
        case MenuCommand::cut:
            return "cut";
        case MenuCommand::copy:
            return "copy";
        case MenuCommand::paste:
            return "paste";
        case MenuCommand::selectAll:
            return "selectAll";
        case MenuCommand::minimize:
            return "minimize";
        case MenuCommand::maximize:
            return "maximize";
        case MenuCommand::arrangeInFront:
            return "arrangeInFront";
    }
    // Reached only by a value outside the cases above; the result is empty, not null.
    return "";
}

}  // namespace kestrino::gtk
