/*
 * Starts the application at login in two ways: by writing or removing a desktop entry in the
 * user's autostart folder, or by asking the desktop portal over D-Bus. A portal request is
 * answered in two steps, a method reply and a later Response signal, and each carries a ticket
 * with the request's id. Both lead to one finishing step that looks the id up among the pending
 * requests, so the caller hears back once, whichever comes first.
 */
#include "gtk/XdgLoginStart.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <memory>

#include "gtk/AdwApplicationHost.h"
#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";

std::string autostartFolder() {
    GCharPtr folder(g_build_filename(g_get_user_config_dir(), "autostart", nullptr));
    return folder.get();
}

// Named after the application id, and shared by the check, the write and the removal, so all three
// act on the same entry.
std::string autostartFile() {
    const std::string name = std::string(applicationID) + ".desktop";
    GCharPtr file(g_build_filename(autostartFolder().c_str(), name.c_str(), nullptr));
    return file.get();
}

}  // namespace

// Which request a portal callback belongs to; the object outlives every subscription and call.
struct XdgLoginStart::Ticket {
    XdgLoginStart* self;
    // An id rather than a pointer to the pending entry: a callback that comes after the request is
    // finished finds nothing under it and does nothing.
    std::uint64_t id;
    // Frees the subscription's ticket when GLib drops the subscription. The ticket of the method
    // call is freed in called() instead, so each callback has its own.
    static void release(gpointer ticket) {
        const std::unique_ptr<Ticket> owned(static_cast<Ticket*>(ticket));
    }
};

XdgLoginStart::~XdgLoginStart() {
    // The application is no longer on the bus by now unless a request is still open.
    if (pending_.empty() || !g_application_get_is_registered(application_)) {
        return;
    }
    GDBusConnection* connection = g_application_get_dbus_connection(application_);
    for (auto& [id, pending] : pending_) {
        if (connection && pending.subscription != 0) {
            g_dbus_connection_signal_unsubscribe(connection, pending.subscription);
        }
    }
}

// A variable that is set but empty counts as outside the sandbox.
bool XdgLoginStart::insideSandbox() const {
    const char* flatpak = g_getenv("FLATPAK_ID");
    return flatpak && *flatpak;
}

std::string XdgLoginStart::executable() const {
    GCharPtr path(g_file_read_link("/proc/self/exe", nullptr));
    // If the link cannot be read, the bare program name is returned instead of a full path.
    return path ? path.get() : "kestrino";
}

bool XdgLoginStart::hasAutostartEntry() const {
    return g_file_test(autostartFile().c_str(), G_FILE_TEST_EXISTS);
}

bool XdgLoginStart::writeAutostartEntry(const std::string& contents) {
    // Succeeds when the folder already exists; folders it has to create are open to the user only.
    if (g_mkdir_with_parents(autostartFolder().c_str(), 0700) != 0) {
        return false;
    }
    // GLib writes a temporary file and renames it over the target, so a failed write leaves the
    // earlier entry as it was.
    return g_file_set_contents(autostartFile().c_str(), contents.data(),
                               static_cast<gssize>(contents.size()), nullptr);
}

bool XdgLoginStart::removeAutostartEntry() {
    // An entry that is already missing counts as removed. errno is read in the same expression,
    // before another call can change it.
    return g_remove(autostartFile().c_str()) == 0 || errno == ENOENT;
}

void XdgLoginStart::requestBackground(const platform::BackgroundRequest& request,
                                      platform::CompletionHandler<bool> granted) {
    // The application must be registered by now. Without a bus connection or a unique name the
    // caller is refused at once, before this function returns.
    GDBusConnection* connection = g_application_get_dbus_connection(application_);
    const char* unique = connection ? g_dbus_connection_get_unique_name(connection) : nullptr;
    if (!unique) {
        granted(false);
        return;
    }
    const std::uint64_t id = nextRequest_++;
    const std::string token = "kestrino" + std::to_string(id);
    // The portal names the request after the caller and the token: ":1.42" becomes "1_42".
    std::string sender = unique + 1;
    for (char& c : sender) {
        c = c == '.' ? '_' : c;
    }
    // With the unique name ":1.42" and id 7 this gives
    // "/org/freedesktop/portal/desktop/request/1_42/kestrino7". It has to match the path the
    // portal builds from handle_token, or the response is never seen.
    const std::string handle = std::string(portalPath) + "/request/" + sender + "/" + token;

    Pending& pending = pending_[id];
    pending.granted = std::move(granted);
    pending.autostart = request.autostart;
    // Subscribed before the call goes out, since the response could otherwise arrive with nobody
    // listening. No match rule is needed because the portal addresses the signal to this
    // connection.
    pending.subscription = g_dbus_connection_signal_subscribe(
        connection, portalName, "org.freedesktop.portal.Request", "Response", handle.c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, &XdgLoginStart::responded,
        std::make_unique<Ticket>(Ticket{this, id}).release(), &Ticket::release);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(request.reason.c_str()));
    g_variant_builder_add(&options, "{sv}", "autostart", g_variant_new_boolean(request.autostart));
    GVariantBuilder commandLine;
    g_variant_builder_init(&commandLine, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& argument : request.commandLine) {
        g_variant_builder_add(&commandLine, "s", argument.c_str());
    }
    g_variant_builder_add(&options, "{sv}", "commandline", g_variant_builder_end(&commandLine));
    g_variant_builder_add(&options, "{sv}", "dbus-activatable", g_variant_new_boolean(FALSE));
    // The reply only tells that the portal took the request; the user's decision comes with the
    // Response signal. This call gets a second ticket, as the first belongs to the subscription.
    g_dbus_connection_call(connection, portalName, portalPath, "org.freedesktop.portal.Background",
                           "RequestBackground", g_variant_new("(sa{sv})", "", &options),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           &XdgLoginStart::called,
                           std::make_unique<Ticket>(Ticket{this, id}).release());
}

void XdgLoginStart::responded(GDBusConnection*, const char*, const char*, const char*, const char*,
                              GVariant* parameters, gpointer data) {
    const auto* ticket = static_cast<Ticket*>(data);
    // Only 0 means success, so the preset value already stands for a refusal. Likewise autostart
    // stays FALSE when the results do not mention it.
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    gboolean autostart = FALSE;
    if (results) {
        g_variant_lookup(results, "autostart", "b", &autostart);
        g_variant_unref(results);
    }
    ticket->self->finish(ticket->id, response == 0, autostart);
}

void XdgLoginStart::called(GObject* connection, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
    // The portal accepted the call, so the request stays pending until its response arrives.
    if (reply) {
        g_variant_unref(reply);
        return;
    }
    GErrorPtr owned(error);
    // No portal, or it refused the call: there will be no response.
    ticket->self->finish(ticket->id, false, false);
}

void XdgLoginStart::finish(std::uint64_t id, bool succeeded, bool autostart) {
    auto found = pending_.find(id);
    if (found == pending_.end()) {
        return;
    }
    // Taken out of the map before the caller is told, so that the callback may start a new request
    // and a second finish for this id returns early.
    auto pending = std::move(found->second);
    pending_.erase(found);
    if (GDBusConnection* connection = g_application_get_dbus_connection(application_)) {
        g_dbus_connection_signal_unsubscribe(connection, pending.subscription);
    }
    // Turning it off is granted by any success; turning it on, only with autostart granted.
    pending.granted(succeeded && (!pending.autostart || autostart));
}

}  // namespace kestrino::gtk
