#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/Notifications.h"

namespace kestrino::gtk {

// Desktop notifications through GApplication: GLib sends them to whichever notification service
// the session has (the desktop portal, org.gtk.Notifications or org.freedesktop.Notifications),
// with the application's id, so the desktop shows its name and icon and applies its switch.
class GioNotifications final : public platform::Notifications {
public:
    explicit GioNotifications(GApplication* application);
    ~GioNotifications() override;

    void setDelegate(std::weak_ptr<platform::NotificationsDelegate> delegate) override;
    void send(const std::string& id, const platform::DesktopNotification& notification) override;
    void withdraw(const std::string& id) override;

private:
    static void activated(GSimpleAction* action, GVariant* parameter, gpointer self);

    GApplication* application_;  // outlives this object
    GSimpleAction* action_ = nullptr;
    std::weak_ptr<platform::NotificationsDelegate> delegate_;
};

}  // namespace kestrino::gtk
