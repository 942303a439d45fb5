#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "platform/Menu.h"

namespace kestrino::platform {

enum class QuitReply {
    now,    // quit
    later,  // the answer comes through replyToQuitRequest
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Once, at the first activate of the primary instance: the application may show its window.
    virtual void startup() = 0;
    // Each time one of the application's windows becomes active while none was.
    virtual void becameActive() = 0;
    // A later activate: the user launched the application again while it runs.
    virtual void activate() = 0;
    // The user or the desktop asked the application to quit.
    virtual QuitReply quitRequested() = 0;
    // Once, just before the process ends, also when it is ended from outside.
    virtual void shutdown() = 0;
};

struct AboutDialog {
    std::string applicationName;
    std::string version;
    std::string buildNumber;
    std::string credits;
    // A folder the dialog offers to open: the licence texts.
    std::string licensesURL;
};

// The shared application object: the one event loop on the main thread.
class Application {
public:
    virtual ~Application() = default;

    virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;
    // Runs the event loop until the application quits; returns the process's exit status.
    virtual int run() = 0;

    // The process's whole command line, the program name first.
    virtual std::vector<std::string> arguments() const = 0;

    // Answers a quit request that was answered "later": true quits, false keeps running.
    virtual void replyToQuitRequest(bool quit) = 0;
    // Installs the menus; built once, at launch.
    virtual void setMenubar(const std::vector<Menu>& menus,
                            std::weak_ptr<MenuActionHandler> handler) = 0;
    // The standard about window.
    virtual void showAboutDialog(const AboutDialog& about) = 0;
    // An alert that holds the whole application until it is answered.
    virtual void showModalAlert(const Alert& alert,
                                std::function<void(AlertAnswer answer)> completion) = 0;
};

}  // namespace kestrino::platform
