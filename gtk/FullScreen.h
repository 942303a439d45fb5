#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "page/FullScreenNotice.h"

namespace kestrino::gtk {

// Full screen for the main window: F11 toggles it, and the page may ask for it (the engine then
// makes the window full screen itself). While the window is full screen the bars above the page
// are hidden, so the page has the whole screen. When the page went full screen, a notice of
// Kestrino's own over the page names the site that did for a few seconds, and Escape leaves,
// before the page sees the key.
class FullScreen final {
public:
    // overlay holds the page; the notice is laid over it.
    FullScreen(GtkWindow* window, WebKitWebView* view, GtkOverlay* overlay,
               std::vector<GtkWidget*> bars, GtkWidget* progress);
    ~FullScreen();
    FullScreen(const FullScreen&) = delete;
    FullScreen& operator=(const FullScreen&) = delete;

private:
    static void stateChanged(GObject* window, GParamSpec*, gpointer self);
    static gboolean toggle(GtkWidget* widget, GVariant* arguments, gpointer self);
    static gboolean escape(GtkWidget* widget, GVariant* arguments, gpointer self);
    static gboolean pageEntered(WebKitWebView* view, gpointer self);
    static gboolean pageLeft(WebKitWebView* view, gpointer self);
    static void reported(WebKitUserContentManager* content, JSCValue* message, gpointer self);
    static gboolean reportsSettled(gpointer self);
    static gboolean noticeTimedOut(gpointer self);
    void awaitReports(std::chrono::milliseconds wait);
    void showNotice(const std::string& site);
    void hideNotice();
    static void removeSource(guint& source);

    GtkWindow* window_;
    WebKitWebView* view_;
    std::vector<GtkWidget*> bars_;  // owned by the window
    GtkWidget* progress_;           // owned by the window
    GtkWidget* notice_ = nullptr;   // owned by the overlay
    GtkWidget* noticeLabel_ = nullptr;
    GtkEventController* keys_ = nullptr;
    // Whether the page, not F11, made the window full screen.
    bool pageFullScreen_ = false;
    // The reports of the change under way, and the site the notice named last.
    std::vector<FullScreenNotice::Report> reports_;
    std::string shownSite_;
    bool noticeShown_ = false;
    guint settleSource_ = 0;
    guint hideSource_ = 0;
};

}  // namespace kestrino::gtk
