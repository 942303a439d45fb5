/*
 * Sends and withdraws desktop notifications by id, and brings clicks on them back to the delegate.
 * Each notification carries its id as the target of one shared application action, so a click
 * activates that action and activated passes the id on.
 */
#include "gtk/GioNotifications.h"

#include "gtk/AdwApplicationHost.h"
#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

namespace {

// The application action a click on a notification runs, with the notification's id.
constexpr const char* actionName = "notification-activated";

}  // namespace

GioNotifications::GioNotifications(GApplication* application) : application_(application) {
    action_ = g_simple_action_new(actionName, G_VARIANT_TYPE_STRING);
    g_signal_connect(action_, "activate", G_CALLBACK(activated), this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action_));
}

GioNotifications::~GioNotifications() {
    // The application's action map holds a reference of its own, so the action is taken out there
    // before this object's handler and reference go.
    g_action_map_remove_action(G_ACTION_MAP(application_), actionName);
    g_signal_handlers_disconnect_by_data(action_, this);
    g_object_unref(action_);
}

void GioNotifications::setDelegate(std::weak_ptr<platform::NotificationsDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void GioNotifications::send(const std::string& id,
                            const platform::DesktopNotification& notification) {
    GObjectPtr<GNotification> message =
        GObjectPtr<GNotification>::adopt(g_notification_new(notification.title.c_str()));
    if (!notification.body.empty()) {
        g_notification_set_body(message.get(), notification.body.c_str());
    }
    GObjectPtr<GIcon> icon = GObjectPtr<GIcon>::adopt(g_themed_icon_new(applicationID));
    g_notification_set_icon(message.get(), icon.get());
    const std::string detailed = std::string("app.") + actionName;
    // Actions in the application's map are addressed with the prefix "app.", giving
    // "app.notification-activated"; "s" packs the id as the string the action expects.
    g_notification_set_default_action_and_target(message.get(), detailed.c_str(), "s", id.c_str());
    // Sending again under an id still on display replaces that notification.
    g_application_send_notification(application_, id.c_str(), message.get());
}

void GioNotifications::withdraw(const std::string& id) {
    g_application_withdraw_notification(application_, id.c_str());
}

void GioNotifications::activated(GSimpleAction*, GVariant* parameter, gpointer data) {
    auto* self = static_cast<GioNotifications*>(data);
    if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) {
        return;
    }
    // The lock keeps the delegate alive during the call; if it is already gone, the click is
    // dropped.
    if (auto delegate = self->delegate_.lock()) {
        delegate->desktopNotificationActivated(g_variant_get_string(parameter, nullptr));
    }
}

}  // namespace kestrino::gtk
