#pragma once

#include <gtk/gtk.h>

namespace kestrino::gtk {

// While the reconnect view covers the page, the page takes no keys or pointer and the keyboard
// is on the view's button; when the view goes, the keyboard returns to the page.
class ReconnectFocus final {
public:
    ReconnectFocus(GtkWindow* window, GtkWidget* page, GtkWidget* failureView);
    ~ReconnectFocus();
    ReconnectFocus(const ReconnectFocus&) = delete;
    ReconnectFocus& operator=(const ReconnectFocus&) = delete;

private:
    static void visibilityChanged(GObject* view, GParamSpec*, gpointer self);

    GtkWindow* window_;
    GtkWidget* page_;
    GtkWidget* failureView_;
};

}  // namespace kestrino::gtk
