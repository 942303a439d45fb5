#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

namespace kestrino::gtk {

// Full screen for the main window: F11 toggles it, and the page may ask for it (the engine then
// makes the window full screen itself). While the window is full screen the bars above the page
// are hidden, so the page has the whole screen.
class FullScreen final {
public:
    FullScreen(GtkWindow* window, WebKitWebView* view, std::vector<GtkWidget*> bars,
               GtkWidget* progress);
    ~FullScreen();
    FullScreen(const FullScreen&) = delete;
    FullScreen& operator=(const FullScreen&) = delete;

private:
    static void stateChanged(GObject* window, GParamSpec*, gpointer self);
    static gboolean toggle(GtkWidget* widget, GVariant* arguments, gpointer self);
    static gboolean pageEntered(WebKitWebView* view, gpointer self);
    static gboolean pageLeft(WebKitWebView* view, gpointer self);

    GtkWindow* window_;
    WebKitWebView* view_;
    std::vector<GtkWidget*> bars_;  // owned by the window
    GtkWidget* progress_;           // owned by the window
    GtkEventController* keys_ = nullptr;
    // Whether the page, not F11, made the window full screen.
    bool pageFullScreen_ = false;
};

}  // namespace kestrino::gtk
