/*
 * Opens addresses and records recent files through the desktop's own services, blocking on neither
 * a window nor a parent.
 */
#include "gtk/GioDesktop.h"

#include <adwaita.h>
#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

bool GioDesktop::openURL(const std::string& url) {
    // The handler is the user's default for the address's scheme (mimeapps.list).
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // On failure the caller owns the error, so it is wrapped only to be freed.
        GErrorPtr owned(error);
        return false;
    }
    return true;
}

void GioDesktop::addRecentFile(const std::filesystem::path& file) {
    // Yields null for a path that is not absolute, and such a file is silently not recorded.
    GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    if (uri) {
        gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
    }
}

}  // namespace kestrino::gtk
