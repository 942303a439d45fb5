#include "gtk/AdwApplicationHost.h"

#include <glib-unix.h>

#include <csignal>

#include "desktop/LaunchArguments.h"
#include "gtk/AdwAlerts.h"
#include "gtk/GtkTexts.h"
#include "gtk/ToolkitCompat.h"

namespace kestrino::gtk {

AdwApplicationHost::AdwApplicationHost(int argc, char** argv)
    : arguments_(argv, argv + argc),
      application_(GObjectPtr<AdwApplication>::adopt(
          adw_application_new(applicationID, G_APPLICATION_HANDLES_OPEN))) {
    g_signal_connect(application_.get(), "startup", G_CALLBACK(startup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(activate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(open), this);
    g_signal_connect(application_.get(), "shutdown", G_CALLBACK(shutdown), this);
    g_signal_connect(application_.get(), "window-added", G_CALLBACK(windowAdded), this);
    // The desktop session's end is a quit request like Ctrl+Q; if the session ends regardless,
    // shutdown still runs the clean-up.
    g_object_set(application_.get(), "register-session", TRUE, nullptr);
    g_signal_connect_swapped(application_.get(), "query-end", G_CALLBACK(+[](gpointer host) {
                                 static_cast<AdwApplicationHost*>(host)->requestQuit();
                             }),
                             this);
}

AdwApplicationHost::~AdwApplicationHost() {
    if (activationCheckSource_ != 0) {
        g_source_remove(activationCheckSource_);
    }
    for (const guint source : signalSources_) {
        g_source_remove(source);
    }
    g_signal_handlers_disconnect_by_data(application_.get(), this);
}

void AdwApplicationHost::setDelegate(std::weak_ptr<platform::ApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
}

int AdwApplicationHost::run() {
    // Options are read from the whole argument list (arguments()); GLib gets the rest.
    std::vector<std::string> kept = desktop::forwardedArguments(arguments_);
    std::vector<char*> forwarded;
    for (auto& argument : kept) {
        forwarded.push_back(argument.data());
    }
    forwarded.push_back(nullptr);
    return g_application_run(G_APPLICATION(application_.get()),
                             static_cast<int>(forwarded.size() - 1), forwarded.data());
}

std::vector<std::string> AdwApplicationHost::arguments() const {
    return arguments_;
}

void AdwApplicationHost::startup(GApplication* application, gpointer data) {
    auto* self = static_cast<AdwApplicationHost*>(data);
    // A quit from outside (the session ending, kill, Ctrl+C in a terminal) ends the event loop
    // normally, so shutdown runs and the controller is released in order.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        self->signalSources_.push_back(
            g_unix_signal_add(signalNumber, &AdwApplicationHost::quitOnSignal, self));
    }

    // For the desktop's own quit request (`gapplication action … quit`); Ctrl+Q is the menu's.
    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    g_signal_connect_swapped(quit, "activate", G_CALLBACK(+[](gpointer host) {
                                 static_cast<AdwApplicationHost*>(host)->requestQuit();
                             }),
                             self);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(quit));
    g_object_unref(quit);
}

gboolean AdwApplicationHost::quitOnSignal(gpointer data) {
    // A signal cannot wait for questions: the clean-up runs, then the application ends.
    static_cast<AdwApplicationHost*>(data)->quit();
    return G_SOURCE_CONTINUE;
}

void AdwApplicationHost::requestQuit() {
    if (quitRequest_ != QuitRequest::none) {
        // One question at a time: a second Ctrl+Q while the first is answered does nothing.
        return;
    }
    auto delegate = delegate_.lock();
    if (!delegate) {
        quit();
        return;
    }
    quitRequest_ = QuitRequest::asking;
    earlyReply_.reset();
    const auto reply = delegate->quitRequested();
    quitRequest_ = QuitRequest::none;
    switch (reply) {
        case platform::QuitReply::now:
            quit();
            return;
        case platform::QuitReply::later:
            // The reply may already have come while the request was being answered.
            if (earlyReply_) {
                if (*earlyReply_) {
                    quit();
                }
                return;
            }
            quitRequest_ = QuitRequest::waitingForReply;
            return;
    }
}

void AdwApplicationHost::replyToQuitRequest(bool quit) {
    switch (quitRequest_) {
        case QuitRequest::asking:
            earlyReply_ = quit;
            return;
        case QuitRequest::waitingForReply:
            quitRequest_ = QuitRequest::none;
            if (quit) {
                this->quit();
            }
            return;
        case QuitRequest::none:
            return;
    }
}

void AdwApplicationHost::quit() {
    shutDownOnce();
    g_application_quit(G_APPLICATION(application_.get()));
}

void AdwApplicationHost::shutDownOnce() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    if (auto delegate = delegate_.lock()) {
        delegate->shutdown();
    }
}

void AdwApplicationHost::showModalAlert(
    const platform::Alert& alert, std::function<void(platform::AlertAnswer answer)> completion) {
    // Modal over the main window, which holds all input the application takes; libadwaita
    // discourages message dialogs without a parent.
    GtkWindow* parent = frontWindow();
    if (parent && !gtk_widget_get_visible(GTK_WIDGET(parent))) {
        gtk_window_present(parent);
    }
    presentAlert(parent, alert, std::move(completion));
}

void AdwApplicationHost::activate(GApplication*, gpointer self) {
    static_cast<AdwApplicationHost*>(self)->launchOrReopen();
}

void AdwApplicationHost::open(GApplication*, GFile** files, gint count, const gchar*,
                              gpointer data) {
    auto* self = static_cast<AdwApplicationHost*>(data);
    if (!self->launched_) {
        // Addresses given to the very first launch have nobody waiting for them: the application
        // starts as if it had been launched without them.
        self->launchOrReopen();
        return;
    }
    for (gint index = 0; index < count; ++index) {
        GCharPtr uri(g_file_get_uri(files[index]));
        if (uri && self->addressHandler_) {
            self->addressHandler_(uri.get());
        }
    }
}

void AdwApplicationHost::launchOrReopen() {
    auto delegate = delegate_.lock();
    if (!launched_) {
        launched_ = true;
        // The application keeps running with its window closed, until it is asked to quit.
        g_application_hold(G_APPLICATION(application_.get()));
        if (delegate) {
            delegate->startup();
        }
        return;
    }
    if (delegate) {
        delegate->activate();
    }
}

void AdwApplicationHost::shutdown(GApplication*, gpointer data) {
    auto* self = static_cast<AdwApplicationHost*>(data);
    // However the event loop ended (the desktop session closing included), the clean-up runs.
    if (self->launched_) {
        self->shutDownOnce();
        self->launched_ = false;
        g_application_release(G_APPLICATION(self->application_.get()));
    }
}

void AdwApplicationHost::windowAdded(GtkApplication*, GtkWindow* window, gpointer self) {
    addWindowActions(window);
    // The host outlives every window of the application: it is the last thing main releases.
    g_signal_connect(window, "notify::is-active", G_CALLBACK(windowActiveChanged), self);
}

void AdwApplicationHost::windowActiveChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<AdwApplicationHost*>(data);
    // Moving between the application's own windows and dialogs reports inactive, then active:
    // look once the moves have settled, and report only the step from no active window to one.
    if (self->activationCheckSource_ == 0) {
        self->activationCheckSource_ = g_idle_add(&AdwApplicationHost::checkActivation, self);
    }
}

gboolean AdwApplicationHost::checkActivation(gpointer data) {
    auto* self = static_cast<AdwApplicationHost*>(data);
    self->activationCheckSource_ = 0;
    bool active = false;
    for (GList* item = gtk_application_get_windows(self->gtkApplication()); item;
         item = item->next) {
        active = active || gtk_window_is_active(GTK_WINDOW(item->data));
    }
    const bool becameActive = active && !self->wasActive_;
    self->wasActive_ = active;
    if (becameActive) {
        if (auto delegate = self->delegate_.lock()) {
            delegate->becameActive();
        }
    }
    return G_SOURCE_REMOVE;
}

GtkWindow* AdwApplicationHost::frontWindow() const {
    GtkWindow* window = gtk_application_get_active_window(gtkApplication());
    if (!window) {
        GList* windows = gtk_application_get_windows(gtkApplication());
        window = windows ? GTK_WINDOW(windows->data) : nullptr;
    }
    return window;
}

void AdwApplicationHost::showAboutDialog(const platform::AboutDialog& about) {
    // The about window has no field for the build number: it follows the version in brackets.
    const std::string version =
        about.buildNumber.empty() ? about.version : about.version + " (" + about.buildNumber + ")";
    compat::presentAbout(frontWindow(), {about.applicationName, applicationID, version,
                                         about.credits, texts::licences, about.licensesURL});
}

}  // namespace kestrino::gtk
