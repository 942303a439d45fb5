#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "platform/Menu.h"

namespace kestrino::platform {

enum class TerminateReply {
    cancel = 0,  // keep running
    now = 1,     // quit
    later = 2,   // the answer comes through replyToQuitRequest
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Once, when the application has started and may show its window.
    virtual void applicationDidFinishLaunching() = 0;
    // Each time the application comes to the front from behind other applications.
    virtual void applicationDidBecomeActive() = 0;
    // The user launched the application again while it runs.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
    // The user or the desktop asked the application to quit.
    virtual TerminateReply quitRequested() = 0;
    // Once, just before the process ends, also when it is ended from outside.
    virtual void applicationWillTerminate() = 0;
    virtual bool applicationShouldTerminateAfterLastWindowClosed() = 0;
};

struct AboutPanelOptions {
    std::string applicationName;
    std::string applicationVersion;
    std::string version;  // the build number
    std::string credits;
    // A folder the panel offers to open: the licence texts.
    std::string licensesURL;
};

// The shared application object: the one event loop on the main thread.
class Application {
public:
    virtual ~Application() = default;

    virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;
    // Runs the event loop until the application quits; returns the process's exit status.
    virtual int run() = 0;

    // Presents the application's window, even while another application is in use.
    virtual void bringToFront() = 0;
    // The process's whole command line, the program name first.
    virtual std::vector<std::string> arguments() const = 0;

    // Answers a quit request that was answered "later": true quits, false keeps running.
    virtual void replyToQuitRequest(bool shouldTerminate) = 0;
    // Installs the menus; built once, at launch.
    virtual void setMainMenu(const std::vector<Menu>& menus,
                             std::weak_ptr<MenuActionHandler> handler) = 0;
    // The standard about window.
    virtual void showAboutDialog(const AboutPanelOptions& options) = 0;
    // An alert that holds the whole application until it is answered.
    virtual void showModalAlert(const Alert& alert,
                                std::function<void(AlertAnswer answer)> completion) = 0;
};

}  // namespace kestrino::platform
