#pragma once

#include <webkit/webkit.h>

namespace kestrino::gtk {

// Trims the engine's context menu to what fits one window on one service, in Japanese like the
// rest of the interface: nothing opens a new window, and reload, back and forward run the
// application's own commands (so that unsaved work is asked about first). "Open link" runs
// `openLink` with the link's address, when the menu is for a link.
void trimPageContextMenu(WebKitContextMenu* menu, GAction* openLink, const char* linkURI);

}  // namespace kestrino::gtk
