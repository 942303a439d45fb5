/*
 * Declares the GTK implementation of platform::Window. One owned GTK window carries the header
 * bar, body and layout, which are kept as plain pointers into its widget tree, and helper objects
 * for menus, find, full screen and focus sit beside it. The static functions have the shape of GTK
 * and GLib callbacks, which get their object back through a gpointer. Delayed work is tracked by
 * source ids.
 */
#pragma once

#include <adwaita.h>

#include <memory>
#include <string>

#include "desktop/DialogQueue.h"
#include "gtk/FindBar.h"
#include "gtk/FullScreen.h"
#include "gtk/GObjectPtr.h"
#include "gtk/MenuFocusReturn.h"
#include "gtk/ReconnectFocus.h"
#include "gtk/ViewWidgets.h"
#include "platform/SettingsStore.h"
#include "platform/Window.h"

namespace kestrino::gtk {

// A libadwaita application window with a flat header bar as its title bar.
class AdwMainWindow final : public platform::Window {
public:
    AdwMainWindow(GtkApplication* application, platform::SettingsStore& settings,
                  std::shared_ptr<const ViewWidgets> views, const platform::WindowSpec& spec);
    ~AdwMainWindow() override;

    // Lends the pointer without adding a reference, so a caller that outlives this object must
    // take its own.
    GtkWindow* gtkWindow() const { return GTK_WINDOW(window_.get()); }

    void setTitle(const std::string& title) override;
    void setHeaderBarFlat(bool flat) override;
    void setDelegate(std::weak_ptr<platform::WindowDelegate> delegate) override;
    void setMinSize(platform::Size size) override;
    platform::Size contentSize() const;
    void saveSizeUnder(const std::string& key) override;
    void restoreSavedSize(const std::string& key) override;
    void setContent(platform::WebView& webView, platform::ProgressIndicator& progress,
                    platform::FailureView& failureView) override;
    void present() override;
    void prepareOffScreen() override;
    void close() override;
    void showAlert(const platform::Alert& alert,
                   std::function<void(platform::AlertAnswer answer)> completion) override;
    void showSaveDialog(
        const platform::SaveDialog& asked,
        std::function<void(std::optional<std::filesystem::path> chosen)> completion) override;
    void showOpenDialog(
        const platform::OpenDialog& asked,
        std::function<void(std::optional<std::vector<std::filesystem::path>> chosen)> completion)
        override;
    bool hasAttachedDialog() const override;

private:
    static void buildMenu(GtkMenuButton* button, gpointer menus);
    // In a close-request handler, returning TRUE stops GTK's default handling, which would
    // otherwise destroy the window.
    static gboolean closeRequested(GtkWindow* window, gpointer self);
    static void sizeChanged(GObject* window, GParamSpec*, gpointer self);
    static void visibilityChanged(GObject* window, GParamSpec*, gpointer self);
    // GLib runs such a source again for as long as it returns G_SOURCE_CONTINUE. The raw self
    // means that no source may stay pending once this object is gone.
    static gboolean saveSizeLater(gpointer self);
    static gboolean prepareLater(gpointer self);
    void saveSize();
    void takeOffScreen();

    // Held by reference, so the store must outlive this window.
    platform::SettingsStore& settings_;
    std::shared_ptr<const ViewWidgets> views_;
    GObjectPtr<GtkWidget> window_;
    GtkWidget* headerBar_ = nullptr;  // owned by window_
    GtkWidget* body_ = nullptr;       // owned by window_
    GtkWidget* layout_ = nullptr;     // owned by window_
    std::unique_ptr<MenuFocusReturn> menuFocus_;
    // Declared after window_ and so destroyed before it. The FindBar destructor removes its key
    // controller from the GtkWindow it was given, which must still be alive then.
    std::unique_ptr<FindBar> findBar_;
    std::unique_ptr<FullScreen> fullScreen_;
    std::unique_ptr<ReconnectFocus> reconnectFocus_;
    // Does not keep the delegate alive, so it has to be locked for each use and may yield null.
    std::weak_ptr<platform::WindowDelegate> delegate_;
    platform::Size minSize_;
    std::string savedSizeKey_;
    // GLib source ids are greater than zero, which leaves 0 free to mean that nothing is pending.
    guint saveSizeSource_ = 0;
    guint prepareSource_ = 0;
    // GTK keeps no record of the dialogs attached to a window: the window keeps its own of the
    // dialogs it shows for itself, and shows them one at a time.
    desktop::DialogQueue dialogs_;
};

}  // namespace kestrino::gtk
