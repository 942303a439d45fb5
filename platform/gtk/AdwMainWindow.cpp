#include "platform/gtk/AdwMainWindow.h"

#include <charconv>

#include "platform/gtk/GtkViews.h"
#include "platform/gtk/WebKitWebViewHost.h"

namespace kestrino::gtk {

namespace {

constexpr auto widthKey = "width";
constexpr auto heightKey = "height";
constexpr auto maximizedKey = "maximized";

std::optional<int> parsePositive(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

AdwMainWindow::AdwMainWindow(GtkApplication* application, platform::SettingsStore& settings,
                             const platform::WindowSpec& spec)
    : settings_(settings),
      window_(GObjectPtr<GtkWidget>::retain(adw_application_window_new(application))) {
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), spec.contentRect.size.width,
                                spec.contentRect.size.height);
    gtk_window_set_resizable(GTK_WINDOW(window_.get()), spec.resizable);
    gtk_window_set_deletable(GTK_WINDOW(window_.get()), spec.closable);
    // GTK never destroys this window on its own: closing only hides it (see closeRequested).
    gtk_window_set_hide_on_close(GTK_WINDOW(window_.get()), FALSE);

    body_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    headerBar_ = adw_header_bar_new();
    gtk_box_append(GTK_BOX(body_), headerBar_);
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window_.get()), body_);

    g_signal_connect(window_.get(), "close-request", G_CALLBACK(closeRequested), this);
}

AdwMainWindow::~AdwMainWindow() {
    if (saveFrameSource_ != 0) {
        g_source_remove(saveFrameSource_);
        saveFrame();
    }
    g_signal_handlers_disconnect_by_data(window_.get(), this);
}

void AdwMainWindow::setTitle(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(window_.get()), title.c_str());
}

std::string AdwMainWindow::title() const {
    const char* title = gtk_window_get_title(GTK_WINDOW(window_.get()));
    return title ? title : "";
}

void AdwMainWindow::setTitlebarAppearsTransparent(bool transparent) {
    // The GNOME counterpart of a transparent title bar is a flat header bar in the window's own
    // colour, without the separator line.
    if (transparent) {
        gtk_widget_add_css_class(headerBar_, "flat");
    } else {
        gtk_widget_remove_css_class(headerBar_, "flat");
    }
}

void AdwMainWindow::setReleasedWhenClosed(bool released) {
    releasedWhenClosed_ = released;
}

void AdwMainWindow::setDelegate(std::weak_ptr<platform::WindowDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void AdwMainWindow::setMinSize(platform::Size size) {
    minSize_ = size;
    gtk_widget_set_size_request(window_.get(), size.width, size.height);
}

platform::Size AdwMainWindow::minSize() const {
    return minSize_;
}

platform::Size AdwMainWindow::contentSize() const {
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(GTK_WINDOW(window_.get()), &width, &height);
    return platform::Size{width, height};
}

void AdwMainWindow::setFrameAutosaveName(const std::string& name) {
    autosaveName_ = name;
    // GTK keeps default-width and default-height following the user's resizes.
    for (const char* property :
         {"notify::default-width", "notify::default-height", "notify::maximized"}) {
        g_signal_connect(window_.get(), property, G_CALLBACK(frameChanged), this);
    }
}

bool AdwMainWindow::setFrameUsingName(const std::string& name) {
    const auto width = parsePositive(settings_.string(name, widthKey));
    const auto height = parsePositive(settings_.string(name, heightKey));
    if (!width || !height) {
        return false;
    }
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), std::max(*width, minSize_.width),
                                std::max(*height, minSize_.height));
    if (settings_.string(name, maximizedKey) == std::optional<std::string>("true")) {
        gtk_window_maximize(GTK_WINDOW(window_.get()));
    }
    return true;
}

void AdwMainWindow::center() {
    // GTK 4 has no window placement: the window manager centres a new window itself.
}

void AdwMainWindow::frameChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    // A resize drag reports every step: keep the last one, shortly after the user stops.
    if (self->saveFrameSource_ == 0) {
        self->saveFrameSource_ = g_timeout_add(500, &AdwMainWindow::saveFrameLater, self);
    }
}

gboolean AdwMainWindow::saveFrameLater(gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    self->saveFrameSource_ = 0;
    self->saveFrame();
    return G_SOURCE_REMOVE;
}

void AdwMainWindow::saveFrame() {
    if (autosaveName_.empty()) {
        return;
    }
    const bool maximized = gtk_window_is_maximized(GTK_WINDOW(window_.get()));
    settings_.setString(autosaveName_, maximizedKey, maximized ? "true" : "false");
    if (maximized) {
        // The size while maximized says nothing about the size to come back to.
        return;
    }
    const auto size = contentSize();
    if (size.width > 0 && size.height > 0) {
        settings_.setString(autosaveName_, widthKey, std::to_string(size.width));
        settings_.setString(autosaveName_, heightKey, std::to_string(size.height));
    }
}

void AdwMainWindow::setContent(platform::WebView& webView, platform::ProgressIndicator& progress,
                               platform::FailureView& failureView) {
    // Below the header bar: the web view fills the area, the progress bar lies along its top edge
    // and the failure view covers exactly the web view, drawn in that order.
    auto* page = dynamic_cast<WebKitWebViewHost*>(&webView);
    auto* bar = dynamic_cast<GtkProgressIndicator*>(&progress);
    auto* failure = dynamic_cast<GtkFailureView*>(&failureView);
    g_return_if_fail(page && bar && failure);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_widget_set_vexpand(overlay, TRUE);
    gtk_widget_set_hexpand(overlay, TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(overlay), page->widget());
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar->widget());
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), failure->widget());
    gtk_box_append(GTK_BOX(body_), overlay);
}

void AdwMainWindow::makeKeyAndOrderFront() {
    gtk_window_present(GTK_WINDOW(window_.get()));
}

bool AdwMainWindow::isVisible() const {
    return gtk_widget_get_visible(window_.get());
}

void AdwMainWindow::close() {
    if (auto delegate = delegate_.lock()) {
        delegate->windowWillClose(*this);
    }
    takeOffScreen();
}

gboolean AdwMainWindow::closeRequested(GtkWindow*, gpointer data) {
    auto* self = static_cast<AdwMainWindow*>(data);
    if (auto delegate = self->delegate_.lock()) {
        // A deferred answer closes later through close().
        if (!delegate->windowShouldClose(*self)) {
            return TRUE;
        }
    }
    self->close();
    return TRUE;
}

void AdwMainWindow::takeOffScreen() {
    if (saveFrameSource_ != 0) {
        g_source_remove(saveFrameSource_);
        saveFrameSource_ = 0;
        saveFrame();
    }
    if (releasedWhenClosed_) {
        gtk_window_destroy(GTK_WINDOW(window_.get()));
    } else {
        // Kept with its web view and page, ready to be shown again.
        gtk_widget_set_visible(window_.get(), FALSE);
    }
}

}  // namespace kestrino::gtk
