#include "gtk/AdwMainWindow.h"

#include <webkit/webkit.h>

#include "desktop/OpenDialogChoice.h"
#include "desktop/WindowSize.h"
#include "gtk/AdwAlerts.h"
#include "gtk/GtkTexts.h"
#include "gtk/MenuFocusReturn.h"
#include "gtk/PageUndoKeys.h"
#include "gtk/ToolkitCompat.h"

namespace kestrino::gtk {

AdwMainWindow::AdwMainWindow(GtkApplication* application, platform::SettingsStore& settings,
                             std::shared_ptr<const ViewWidgets> views,
                             const platform::WindowSpec& spec)
    : settings_(settings),
      views_(std::move(views)),
      window_(GObjectPtr<GtkWidget>::retain(adw_application_window_new(application))) {
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), spec.defaultSize.width,
                                spec.defaultSize.height);
    // GTK never destroys this window on its own: closing only hides it (see closeRequested).
    gtk_window_set_hide_on_close(GTK_WINDOW(window_.get()), FALSE);

    body_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    headerBar_ = adw_header_bar_new();
    // GNOME's place for the application's menus: the primary menu at the end of the header bar
    // (F10 opens it).
    if (GMenuModel* menus = gtk_application_get_menubar(application)) {
        GtkWidget* menuButton = gtk_menu_button_new();
        gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menuButton), "open-menu-symbolic");
        // The popover is built from the whole menu model at once (7 ms of the launch on GTK
        // 4.18, 2 ms on 4.8, before the first frame), so it is made when the menu first opens.
        // The accelerators are the application's and work without it.
        gtk_menu_button_set_create_popup_func(GTK_MENU_BUTTON(menuButton), &buildMenu,
                                              g_object_ref(menus), g_object_unref);
        gtk_menu_button_set_primary(GTK_MENU_BUTTON(menuButton), TRUE);
        gtk_widget_set_tooltip_text(menuButton, texts::menuButton);
        // What a screen reader says for the button, which shows only an icon.
        gtk_accessible_update_property(GTK_ACCESSIBLE(menuButton), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       texts::menuButton, -1);
        adw_header_bar_pack_end(ADW_HEADER_BAR(headerBar_), menuButton);
        menuFocus_ = std::make_unique<MenuFocusReturn>(GTK_WINDOW(window_.get()),
                                                       GTK_MENU_BUTTON(menuButton));
    }
    layout_ = compat::underHeaderBar(headerBar_, body_);
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window_.get()), layout_);

    g_signal_connect(window_.get(), "close-request", G_CALLBACK(closeRequested), this);
    // Dialogs wait while the window is off screen and come up with it.
    g_signal_connect(window_.get(), "notify::visible", G_CALLBACK(visibilityChanged), this);
}

void AdwMainWindow::buildMenu(GtkMenuButton* button, gpointer menus) {
    // GTK calls this on every opening; the popover, once made, stays.
    if (gtk_menu_button_get_popover(button) == nullptr) {
        gtk_menu_button_set_menu_model(button, G_MENU_MODEL(menus));
    }
}

AdwMainWindow::~AdwMainWindow() {
    if (prepareSource_ != 0) {
        g_source_remove(prepareSource_);
    }
    if (saveSizeSource_ != 0) {
        g_source_remove(saveSizeSource_);
        saveSize();
    }
    g_signal_handlers_disconnect_by_data(window_.get(), this);
}

void AdwMainWindow::setTitle(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(window_.get()), title.c_str());
}

void AdwMainWindow::setHeaderBarFlat(bool flat) {
    compat::setHeaderBarFlat(layout_, headerBar_, flat);
}

void AdwMainWindow::setDelegate(std::weak_ptr<platform::WindowDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void AdwMainWindow::setMinSize(platform::Size size) {
    minSize_ = size;
    gtk_widget_set_size_request(window_.get(), size.width, size.height);
}

platform::Size AdwMainWindow::contentSize() const {
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(GTK_WINDOW(window_.get()), &width, &height);
    return platform::Size{width, height};
}

void AdwMainWindow::saveSizeUnder(const std::string& key) {
    savedSizeKey_ = key;
    // GTK keeps default-width and default-height following the user's resizes.
    for (const char* property :
         {"notify::default-width", "notify::default-height", "notify::maximized"}) {
        g_signal_connect(window_.get(), property, G_CALLBACK(sizeChanged), this);
    }
}

void AdwMainWindow::restoreSavedSize(const std::string& key) {
    const auto saved = desktop::savedSize(settings_, key, minSize_);
    if (!saved) {
        return;
    }
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), saved->size.width, saved->size.height);
    if (saved->maximized) {
        gtk_window_maximize(GTK_WINDOW(window_.get()));
    }
}

void AdwMainWindow::sizeChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    // A resize drag reports every step: keep the last one, shortly after the user stops.
    if (self->saveSizeSource_ == 0) {
        self->saveSizeSource_ = g_timeout_add(500, &AdwMainWindow::saveSizeLater, self);
    }
}

gboolean AdwMainWindow::saveSizeLater(gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    self->saveSizeSource_ = 0;
    self->saveSize();
    return G_SOURCE_REMOVE;
}

void AdwMainWindow::saveSize() {
    if (savedSizeKey_.empty()) {
        return;
    }
    desktop::saveSize(settings_, savedSizeKey_,
                      {contentSize(), static_cast<bool>(gtk_window_is_maximized(gtkWindow()))});
}

void AdwMainWindow::setContent(platform::WebView& webView, platform::ProgressIndicator& progress,
                               platform::FailureView& failureView) {
    // Below the header bar: the web view fills the area, the progress bar lies along its top edge
    // and the failure view covers exactly the web view, drawn in that order.
    GtkWidget* page = views_->widget(webView);
    GtkWidget* bar = views_->widget(progress);
    GtkWidget* failure = views_->widget(failureView);
    g_return_if_fail(page && bar && failure);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_widget_set_vexpand(overlay, TRUE);
    gtk_widget_set_hexpand(overlay, TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(overlay), page);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), failure);
    findBar_ = std::make_unique<FindBar>(gtkWindow(), WEBKIT_WEB_VIEW(page));
    gtk_box_append(GTK_BOX(body_), findBar_->widget());
    gtk_box_append(GTK_BOX(body_), overlay);
    addPageUndoKeys(overlay);
    fullScreen_ =
        std::make_unique<FullScreen>(gtkWindow(), WEBKIT_WEB_VIEW(page), GTK_OVERLAY(overlay),
                                     std::vector<GtkWidget*>{headerBar_}, bar);
    reconnectFocus_ = std::make_unique<ReconnectFocus>(gtkWindow(), page, failure);
    // Typing goes to the page from the start, as in a browser tab, not to the header bar.
    gtk_window_set_focus(GTK_WINDOW(window_.get()), page);
}

void AdwMainWindow::present() {
    gtk_window_present(GTK_WINDOW(window_.get()));
}

void AdwMainWindow::prepareOffScreen() {
    // Once the launch sequence has returned, with the window's style as its first frame will
    // have it (measured now, the window's frame is not yet in its style and the page would get
    // a viewport wider than it is shown at, and be laid out again at the first show).
    if (prepareSource_ == 0) {
        prepareSource_ = g_idle_add(&AdwMainWindow::prepareLater, this);
    }
}

gboolean AdwMainWindow::prepareLater(gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    self->prepareSource_ = 0;
    GtkWidget* window = self->window_.get();
    // Shown meanwhile: the first frame has made the allocation.
    if (gtk_widget_get_visible(window)) {
        return G_SOURCE_REMOVE;
    }
    // A window never shown has no allocation, so its web view gives the engine a 0x0 viewport
    // (seen with GTK 4.8 and WebKitGTK 2.50):
    // a page loaded that way is laid out again, whole, when the window first comes up (for a
    // large workspace most of the first show after a start at login). Realizing makes the
    // window's surface without mapping it (nothing on screen, nothing for a window manager or
    // taskbar); the allocation is the one the first frame makes at the default size.
    gtk_widget_realize(window);
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
    if (width > 0 && height > 0) {
        // GTK measures before every allocation.
        int minimum = 0;
        int natural = 0;
        gtk_widget_measure(window, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr,
                           nullptr);
        gtk_widget_measure(window, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr,
                           nullptr);
        gtk_widget_allocate(window, width, height, -1, nullptr);
    }
    return G_SOURCE_REMOVE;
}

void AdwMainWindow::close() {
    if (auto delegate = delegate_.lock()) {
        delegate->windowClosed(*this);
    }
    takeOffScreen();
}

gboolean AdwMainWindow::closeRequested(GtkWindow*, gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    if (auto delegate = self->delegate_.lock()) {
        // A deferred answer closes later through close().
        if (!delegate->closeRequested(*self)) {
            return TRUE;
        }
    }
    self->close();
    return TRUE;
}

void AdwMainWindow::takeOffScreen() {
    if (saveSizeSource_ != 0) {
        g_source_remove(saveSizeSource_);
        saveSizeSource_ = 0;
        saveSize();
    }
    // Kept with its web view and page, ready to be shown again.
    gtk_widget_set_visible(window_.get(), FALSE);
}

void AdwMainWindow::visibilityChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    self->dialogs_.setWindowVisible(gtk_widget_get_visible(self->window_.get()));
}

// Each dialog is made when its turn comes, so one that waits holds no widget yet.
void AdwMainWindow::showAlert(const platform::Alert& alert,
                              std::function<void(platform::AlertAnswer answer)> completion) {
    GtkWindow* parent = gtkWindow();
    dialogs_.enqueue(
        [parent, alert, completion = std::move(completion)](desktop::DialogQueue::Finish finish) {
            presentAlert(parent, alert, [finish, completion](platform::AlertAnswer response) {
                finish([&] {
                    if (completion) {
                        completion(response);
                    }
                });
            });
        });
}

void AdwMainWindow::showSaveDialog(
    const platform::SaveDialog& asked,
    std::function<void(std::optional<std::filesystem::path> chosen)> completion) {
    GtkWindow* parent = gtkWindow();
    dialogs_.enqueue([parent, asked,
                      completion = std::move(completion)](desktop::DialogQueue::Finish finish) {
        compat::chooseFileToSave(parent, {asked.title, asked.initialName, asked.createFolders},
                                 [finish, completion](std::optional<std::filesystem::path> chosen) {
                                     finish([&] { completion(std::move(chosen)); });
                                 });
    });
}

void AdwMainWindow::showOpenDialog(
    const platform::OpenDialog& asked,
    std::function<void(std::optional<std::vector<std::filesystem::path>> chosen)> completion) {
    GtkWindow* parent = gtkWindow();
    dialogs_.enqueue([parent, asked,
                      completion = std::move(completion)](desktop::DialogQueue::Finish finish) {
        compat::chooseFilesToOpen(
            parent, {asked.selectMultiple},
            [finish, asked, completion](std::optional<std::vector<std::filesystem::path>> chosen) {
                finish([&] { completion(desktop::chosenFiles(asked, std::move(chosen))); });
            });
    });
}

bool AdwMainWindow::hasAttachedDialog() const {
    return dialogs_.hasAttachedDialog();
}

}  // namespace kestrino::gtk
