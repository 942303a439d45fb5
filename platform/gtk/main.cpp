// The process entry: the GTK desktop behind the platform interfaces, then the program's own entry.
#include <glib.h>

#include <string>

#include "app/KestrinoMain.h"
#include "platform/gtk/AdwApplicationHost.h"
#include "platform/gtk/DBusLauncherEntry.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GioDesktop.h"
#include "platform/gtk/GioNotifications.h"
#include "platform/gtk/GtkAuthenticationSessions.h"
#include "platform/gtk/GtkMainQueue.h"
#include "platform/gtk/GtkToolkit.h"
#include "platform/gtk/KeyFileSettingsStore.h"
#include "platform/gtk/RenderingConfiguration.h"
#include "platform/gtk/StructuredSystemLog.h"
#include "platform/gtk/WebKitDownloadHost.h"
#include "platform/gtk/XdgLoginStart.h"
#include "platform/gtk/updater/FeedUpdaterFactory.h"
#ifdef KESTRINO_LAUNCH_TRACE
#include "bench/launch_trace.h"
#endif

namespace {

// The folder name "kestrino" goes between base and name, so "settings.ini" under the config folder
// becomes <config>/kestrino/settings.ini. It only composes the path and creates no folder.
std::string userPath(const char* base, const char* name) {
    // The trailing nullptr ends g_build_filename's argument list; without it the call would read
    // past its arguments.
    kestrino::gtk::GCharPtr path(g_build_filename(base, "kestrino", name, nullptr));
    // The std::string copy is made before GCharPtr releases the GLib buffer.
    return path.get();
}

}  // namespace

// The platform objects are locals of main, so they last for the whole run and go in reverse order
// of construction. Keep the application host and the settings ahead of the objects constructed
// from them.
int main(int argc, char** argv) {
#ifdef KESTRINO_LAUNCH_TRACE
    launch_trace_install();
#endif
    using namespace kestrino;
    // Every window, dialogs included, carries the application's id: GTK names X11's WM_CLASS and
    // the app_id of windows outside the application after the program, and the desktop file's
    // StartupWMClass matches the id.
    g_set_prgname(gtk::applicationID);
    g_set_application_name("Kestrino");
    gtk::configureToolkitRendering();
    gtk::AdwApplicationHost application(argc, argv);
    gtk::KeyFileSettingsStore settings(userPath(g_get_user_config_dir(), "settings.ini"));
    gtk::GioDesktop desktop(application.gtkApplication());
    gtk::GioNotifications notifications(G_APPLICATION(application.gtkApplication()));
    gtk::GtkMainQueue mainQueue;
    gtk::StructuredSystemLog log;
    gtk::GtkToolkit toolkit(
        application.gtkApplication(), settings,
        gtk::WebsiteDataLocations{userPath(g_get_user_data_dir(), "website-data"),
                                  userPath(g_get_user_cache_dir(), "website-cache")});
    gtk::FeedUpdaterFactory updaters(application.gtkApplication(), settings, mainQueue, log);
    // A change in the page history can alter which menu items apply, so the menus are validated
    // again.
    toolkit.setHistoryChangedHandler([&application] { application.validateMenus(); });
    gtk::GtkAuthenticationSessions authenticationSessions;
    // This is set before the program's entry runs, so addresses that reach the application during
    // the run find their way to the authentication sessions.
    application.setAddressHandler([&authenticationSessions](const std::string& address) {
        authenticationSessions.deliver(address);
    });

    // The record sits under the user's state folder, not the cache, so clearing the cache leaves
    // it in place.
    const platform::DownloadFiles downloadFiles{
        userPath(g_get_user_state_dir(), "temporary-downloads"),
        {gtk::WebKitDownloadHost::engineScratchSuffix}};

    gtk::DBusLauncherEntry launcherEntry(G_APPLICATION(application.gtkApplication()));
    gtk::XdgLoginStart loginStart(G_APPLICATION(application.gtkApplication()));

    // The initialisers are matched by position, so their order has to follow the fields of
    // platform::Platform.
    platform::Platform platform{application,   desktop,       mainQueue,     settings,
                                log,           toolkit,       updaters,      authenticationSessions,
                                downloadFiles, notifications, launcherEntry, loginStart};
    return KestrinoMain::main(platform);
}
