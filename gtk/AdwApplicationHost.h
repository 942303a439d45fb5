#pragma once

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/GObjectPtr.h"
#include "platform/Application.h"

namespace kestrino::gtk {

inline constexpr const char* applicationID = "org.kestrino.Kestrino";

// The single-instance libadwaita application. The first activation of the primary instance is
// the launch; a later one (the application started again while it runs) is a reopen.
class AdwApplicationHost final : public platform::Application {
public:
    AdwApplicationHost(int argc, char** argv);
    ~AdwApplicationHost() override;

    GtkApplication* gtkApplication() const { return GTK_APPLICATION(application_.get()); }

    void setDelegate(std::weak_ptr<platform::ApplicationDelegate> delegate) override;
    int run() override;
    std::vector<std::string> arguments() const override;
    void replyToQuitRequest(bool quit) override;
    void showModalAlert(const platform::Alert& alert,
                        std::function<void(platform::AlertAnswer answer)> completion) override;
    void setMenubar(const std::vector<platform::Menu>& menus,
                    std::weak_ptr<platform::MenuActionHandler> handler) override;
    void showAboutDialog(const platform::AboutDialog& about) override;

    // Asks the handler again which of its items are enabled.
    void updateEnabledActions();

    // Receives the addresses that a later launch hands to the running instance.
    void setAddressHandler(std::function<void(const std::string&)> handler) {
        addressHandler_ = std::move(handler);
    }

private:
    static void startup(GApplication* application, gpointer self);
    static void activate(GApplication* application, gpointer self);
    static void open(GApplication* application, GFile** files, gint count, const gchar* hint,
                     gpointer self);
    static void shutdown(GApplication* application, gpointer self);
    static void windowAdded(GtkApplication* application, GtkWindow* window, gpointer self);
    static void windowActiveChanged(GObject* window, GParamSpec*, gpointer self);
    static gboolean checkActivation(gpointer self);
    static gboolean quitOnSignal(gpointer self);
    void launchOrReopen();
    void addMenuAction(platform::MenuCommand command);
    // Performs the commands that are the toolkit's own; false for the controller's.
    // The toolkit's commands on the application (hide, quit, bring all to front).
    bool performToolkitCommand(platform::MenuCommand command);
    // A window's own commands (close, minimise, maximise, editing) as its "win" actions.
    static void addWindowActions(GtkWindow* window);
    // The active window, else the first.
    GtkWindow* frontWindow() const;
    // The quit request from the user or the desktop: asks the delegate, which may answer later.
    void requestQuit();
    // Runs the delegate's last step, then ends the event loop.
    void quit();
    // The delegate's last step, once, however the run ends.
    void shutDownOnce();

    std::vector<std::string> arguments_;
    GObjectPtr<AdwApplication> application_;
    std::weak_ptr<platform::ApplicationDelegate> delegate_;
    std::function<void(const std::string&)> addressHandler_;
    std::weak_ptr<platform::MenuActionHandler> menuHandler_;
    // Actions whose enabled state the handler decides.
    std::vector<std::pair<platform::MenuCommand, GSimpleAction*>> validatedActions_;
    bool launched_ = false;
    bool wasActive_ = false;
    guint activationCheckSource_ = 0;
    enum class QuitRequest { none, asking, waitingForReply };
    QuitRequest quitRequest_ = QuitRequest::none;
    std::optional<bool> earlyReply_;
    bool shutDown_ = false;
    std::vector<guint> signalSources_;
};

}  // namespace kestrino::gtk
