// The process entry: the GTK desktop behind the platform interfaces, then the program's own entry.
#include <glib.h>

#include <string>

#include "app/KestrinoMain.h"
#include "platform/gtk/AdwApplicationHost.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GioDesktop.h"
#include "platform/gtk/GtkMainQueue.h"
#include "platform/gtk/GtkSignInSessions.h"
#include "platform/gtk/GtkToolkit.h"
#include "platform/gtk/KeyFileSettingsStore.h"
#include "platform/gtk/RenderingConfiguration.h"
#include "platform/gtk/StructuredSystemLog.h"
#include "platform/gtk/WebKitDownloadHost.h"
#include "platform/gtk/updater/FeedUpdaterFactory.h"
#ifdef KESTRINO_LAUNCH_TRACE
#include "bench/launch_trace.h"
#endif

namespace {

// Joins base, the program's folder and name, so "/home/u/.config" and "settings.ini" give
// "/home/u/.config/kestrino/settings.ini". It only builds the string and creates no folder.
std::string userPath(const char* base, const char* name) {
    kestrino::gtk::GCharPtr path(g_build_filename(base, "kestrino", name, nullptr));
    return path.get();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef KESTRINO_LAUNCH_TRACE
    launch_trace_install();
#endif
    using namespace kestrino;
    gtk::configureToolkitRendering();
    // The order of these locals is a lifetime order: they go in reverse, so the application
    // outlives the desktop, toolkit and updaters built from it, and settings, mainQueue and log
    // outlive the updaters that keep references to them.
    gtk::AdwApplicationHost application(argc, argv);
    gtk::KeyFileSettingsStore settings(userPath(g_get_user_config_dir(), "settings.ini"));
    gtk::GioDesktop desktop(application.gtkApplication());
    gtk::GtkMainQueue mainQueue;
    gtk::StructuredSystemLog log;
    gtk::GtkToolkit toolkit(
        application.gtkApplication(), settings,
        gtk::WebsiteDataLocations{userPath(g_get_user_data_dir(), "website-data"),
                                  userPath(g_get_user_cache_dir(), "website-cache")});
    gtk::FeedUpdaterFactory updaters(application.gtkApplication(), settings, mainQueue, log);
    toolkit.setHistoryChangedHandler([&application] { application.validateMenus(); });
    gtk::GtkSignInSessions signInSessions;
    // Captured by reference, so signInSessions has to be declared before this handler is set.
    application.setAddressHandler(
        [&signInSessions](const std::string& address) { signInSessions.deliver(address); });

    const platform::DownloadFiles downloadFiles{
        userPath(g_get_user_state_dir(), "temporary-downloads"),
        {gtk::WebKitDownloadHost::engineScratchSuffix}};

    // The initialisers are matched by position, so a new service has to be added at the same place
    // here as in platform::Platform.
    platform::Platform platform{application, desktop,  mainQueue,      settings,     log,
                                toolkit,     updaters, signInSessions, downloadFiles};
    // Everything above lives on this stack frame and so stays valid until the program's own entry
    // returns its exit status.
    return KestrinoMain::main(platform);
}
