#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/LoginStart.h"

namespace kestrino::gtk {

// The user's XDG autostart entry ($XDG_CONFIG_HOME/autostart/<application id>.desktop), and,
// inside a Flatpak sandbox, the Background portal on the session bus (its answer comes as the
// Response signal of a request object whose path is known before the call, so it cannot be
// missed).
class XdgLoginStart final : public platform::LoginStart {
public:
    explicit XdgLoginStart(GApplication* application) : application_(application) {}
    ~XdgLoginStart() override;
    XdgLoginStart(const XdgLoginStart&) = delete;
    XdgLoginStart& operator=(const XdgLoginStart&) = delete;

    bool insideSandbox() const override;
    std::string executable() const override;
    bool hasAutostartEntry() const override;
    bool writeAutostartEntry(const std::string& contents) override;
    bool removeAutostartEntry() override;
    void requestBackground(const platform::BackgroundRequest& request,
                           platform::CompletionHandler<bool> granted) override;

private:
    struct Pending {
        guint subscription = 0;
        platform::CompletionHandler<bool> granted;
        bool autostart = false;
    };
    struct Ticket;
    static void responded(GDBusConnection* connection, const char* sender, const char* path,
                          const char* interface, const char* signal, GVariant* parameters,
                          gpointer ticket);
    static void called(GObject* connection, GAsyncResult* result, gpointer ticket);
    void finish(std::uint64_t id, bool succeeded, bool autostart);

    GApplication* application_;
    std::uint64_t nextRequest_ = 1;
    std::map<std::uint64_t, Pending> pending_;
};

}  // namespace kestrino::gtk
