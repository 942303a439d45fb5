#include "platform/gtk/GioDesktop.h"

#include <gio/gio.h>

#include "platform/gtk/GObjectPtr.h"

namespace kestrino::gtk {

bool GioDesktop::openURL(const std::string& url) {
    // The handler is the user's default for the address's scheme (mimeapps.list).
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        GErrorPtr owned(error);
        return false;
    }
    return true;
}

}  // namespace kestrino::gtk
