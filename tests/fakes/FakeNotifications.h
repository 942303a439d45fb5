/*
 * Journals notification calls and keeps a map of those currently shown, so a test can check both
 * the sequence of calls and the final state.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/Platform.h"

namespace kestrino::testing {

class FakeNotifications final : public platform::Notifications {
public:
    explicit FakeNotifications(Journal& journal) : journal_(journal) {}
    void setDelegate(std::weak_ptr<platform::NotificationsDelegate> newDelegate) override {
        journal_.record("notifications.setDelegate");
        delegate = std::move(newDelegate);
    }
    void send(const std::string& id, const platform::DesktopNotification& notification) override {
        journal_.record("notifications.send " + id + " " + notification.title + " / " +
                        notification.body);
        // Sending again under the same id replaces the earlier entry, while the journal keeps both
        // calls.
        shown[id] = notification;
    }
    void withdraw(const std::string& id) override {
        journal_.record("notifications.withdraw " + id);
        // An unknown id leaves the map unchanged, though the withdrawal is still journalled.
        shown.erase(id);
    }
    // What the desktop shows now, by id.
    std::map<std::string, platform::DesktopNotification> shown;
    std::weak_ptr<platform::NotificationsDelegate> delegate;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
