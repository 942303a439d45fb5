/*
 * Broadcasts the launcher's count and progress as a single D-Bus signal, built afresh from the
 * given state with nothing kept between calls.
 */
#include "gtk/DBusLauncherEntry.h"

#include <string>

#include "gtk/AdwApplicationHost.h"

namespace kestrino::gtk {

namespace {

constexpr const char* entryPath = "/org/kestrino/Kestrino/LauncherEntry";
constexpr const char* entryInterface = "com.canonical.Unity.LauncherEntry";

}  // namespace

void DBusLauncherEntry::update(const platform::LauncherEntryState& state) {
    GDBusConnection* connection = g_application_get_dbus_connection(application_);
    // There is no connection before the application is registered or without a session bus. The
    // update is then dropped, not queued.
    if (!connection) {
        return;
    }
    const std::string appURI = std::string("application://") + applicationID + ".desktop";
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    // Every property each time: a dock that missed an update still shows the whole state.
    g_variant_builder_add(&properties, "{sv}", "count",
                          g_variant_new_int64(state.count.value_or(0)));
    // Tells an absent count from zero: a count of 0 is sent as 0 and visible, no count as 0 and
    // hidden.
    g_variant_builder_add(&properties, "{sv}", "count-visible",
                          g_variant_new_boolean(state.count.has_value()));
    g_variant_builder_add(&properties, "{sv}", "progress",
                          g_variant_new_double(state.progress.value_or(0.0)));
    g_variant_builder_add(&properties, "{sv}", "progress-visible",
                          g_variant_new_boolean(state.progress.has_value()));
    // The null destination makes it a broadcast. g_variant_new consumes the builder, so it needs
    // no clearing.
    g_dbus_connection_emit_signal(connection, nullptr, entryPath, entryInterface, "Update",
                                  g_variant_new("(sa{sv})", appURI.c_str(), &properties), nullptr);
}

}  // namespace kestrino::gtk
