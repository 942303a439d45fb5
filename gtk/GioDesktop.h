/*
 * Puts GIO's default application launcher and GTK's list of recent files behind the
 * platform::Desktop interface, holding the application without owning it.
 */
#pragma once

#include <gtk/gtk.h>

#include "platform/Desktop.h"

namespace kestrino::gtk {

class GioDesktop final : public platform::Desktop {
public:
    explicit GioDesktop(GtkApplication* application) : application_(application) {}

    bool openURL(const std::string& url) override;
    void addRecentFile(const std::filesystem::path& file) override;

private:
    GtkApplication* application_;  // outlives the desktop
};

}  // namespace kestrino::gtk
