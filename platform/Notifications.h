#pragma once

#include <memory>
#include <string>

namespace kestrino::platform {

struct DesktopNotification {
    std::string title;
    std::string body;
};

class NotificationsDelegate {
public:
    virtual ~NotificationsDelegate() = default;
    // The user clicked the notification sent under this id.
    virtual void desktopNotificationActivated(const std::string& id) = 0;
};

// The desktop's notifications, sent in the application's name with its icon. A notification
// sent again under the same id replaces the one shown.
class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void setDelegate(std::weak_ptr<NotificationsDelegate> delegate) = 0;
    virtual void send(const std::string& id, const DesktopNotification& notification) = 0;
    virtual void withdraw(const std::string& id) = 0;
};

}  // namespace kestrino::platform
