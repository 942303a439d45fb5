// The process entry: the GTK desktop behind the platform interfaces, then the program's own entry.
#include <glib.h>

#include <string>

#include "app/KestrinoMain.h"
#include "gtk/AdwApplicationHost.h"
#include "gtk/DBusLauncherEntry.h"
#include "gtk/GObjectPtr.h"
#include "gtk/GioDesktop.h"
#include "gtk/GioNotifications.h"
#include "gtk/GtkAuthenticationSessions.h"
#include "gtk/GtkMainQueue.h"
#include "gtk/GtkToolkit.h"
#include "gtk/KeyFileSettingsStore.h"
#include "gtk/RenderingConfiguration.h"
#include "gtk/StructuredSystemLog.h"
#include "gtk/WebKitDownloadHost.h"
#include "gtk/XdgLoginStart.h"
#include "gtk/updater/FeedUpdaterFactory.h"
#ifdef KESTRINO_LAUNCH_TRACE
// The benchmark's launch timeline (bench/launch_trace_hook.cpp), in benchmark builds only.
extern "C" void kestrino_install_launch_trace();
// Marks a named point on the timeline; main calls it with "run" just before handing over to the
// program.
extern "C" void kestrino_launch_trace_mark(const char* event);
#endif

namespace {

// Joins base, the program's own folder and name: "/home/u/.config" and "settings.ini" give
// "/home/u/.config/kestrino/settings.ini". It only builds the string and creates nothing on disk.
// The GLib buffer is freed on return, after its text has been copied into the result.
std::string userPath(const char* base, const char* name) {
    kestrino::gtk::GCharPtr path(g_build_filename(base, "kestrino", name, nullptr));
    return path.get();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef KESTRINO_LAUNCH_TRACE
    // Comes first so that the marks made later in the launch find the trace installed.
    kestrino_install_launch_trace();
#endif
    using namespace kestrino;
    // Every window, dialogs included, carries the application's id: GTK names X11's WM_CLASS and
    // the app_id of windows outside the application after the program, and the desktop file's
    // StartupWMClass matches the id.
    g_set_prgname(gtk::applicationID);
    g_set_application_name("Kestrino");
    // Called before the application host is constructed, so the rendering setup is in place by
    // then.
    gtk::configureToolkitRendering();
    // The objects below are locals that borrow from one another, so their order matters. Locals
    // are destroyed in reverse, so the application, made first, goes last, after everything that
    // was given its pointer.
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
    // Needs settings, mainQueue and log, so it has to stay below all three.
    gtk::FeedUpdaterFactory updaters(application.gtkApplication(), settings, mainQueue, log);
    toolkit.setHistoryChangedHandler([&application] { application.updateEnabledActions(); });
    gtk::GtkAuthenticationSessions authenticationSessions;
    // The handler refers to authenticationSessions, which is destroyed before application, so it
    // may be called only while main's locals are alive.
    application.setAddressHandler([&authenticationSessions](const std::string& address) {
        authenticationSessions.deliver(address);
    });

    const platform::DownloadFiles downloadFiles{
        userPath(g_get_user_state_dir(), "temporary-downloads"),
        {gtk::WebKitDownloadHost::engineScratchSuffix}};

    gtk::DBusLauncherEntry launcherEntry(G_APPLICATION(application.gtkApplication()));
    gtk::XdgLoginStart loginStart(G_APPLICATION(application.gtkApplication()));

    // The initialisers are matched by position, so a new service must be inserted here at the
    // place its field has in the struct.
    platform::Platform platform{application,   desktop,       mainQueue,     settings,
                                log,           toolkit,       updaters,      authenticationSessions,
                                downloadFiles, notifications, launcherEntry, loginStart};
#ifdef KESTRINO_LAUNCH_TRACE
    kestrino_launch_trace_mark("run");
#endif
    return KestrinoMain::main(platform);
}
