#pragma once

#include <gtk/gtk.h>

namespace kestrino::gtk {

// Ctrl+Z undoes and Ctrl+Shift+Z redoes in the focused page. WebKitGTK 6.0 (2.50) maps neither key
// to its editing commands, so without these the keys reach the page and change nothing. They sit on
// container, an ancestor of the web view, in the bubble phase: a key comes back there only once
// the page has declined it, so a page that handles Ctrl+Z itself keeps it.
void addPageUndoKeys(GtkWidget* container);

}  // namespace kestrino::gtk
