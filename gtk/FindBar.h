#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

// Find in page: a search bar under the header bar. Ctrl+F opens it with the entry focused; the
// text is searched once typing pauses; Return and Ctrl+G go to the next match (searching the text
// at once if it was not yet), Shift+Return and Ctrl+Shift+G to the previous one; Escape closes it
// and gives the keyboard back to the page, to the field that had it.
class FindBar final {
public:
    FindBar(GtkWindow* window, WebKitWebView* view);
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    // The bar, to be placed in the window below the header bar.
    GtkWidget* widget() const { return bar_.get(); }

private:
    static void textChanged(GtkSearchEntry* entry, gpointer self);
    static void countedMatches(WebKitFindController* controller, guint count, gpointer self);
    static void failedToFind(WebKitFindController* controller, gpointer self);
    static void modeChanged(GObject* bar, GParamSpec*, gpointer self);
    static gboolean shortcut(GtkWidget* widget, GVariant* arguments, gpointer self);
    static gboolean pauseEnded(gpointer self);
    void cancelPendingSearch();
    // Searches the entry's text unless it is the text searched last; true if it searched.
    bool searchTyped();
    void open();
    void close();
    void next();
    void previous();
    void showCount(guint count);

    GtkWindow* window_;
    WebKitWebView* view_;
    WebKitFindController* finder_;  // owned by the view
    GObjectPtr<GtkWidget> bar_;
    GtkWidget* entry_ = nullptr;                // owned by bar_
    GtkWidget* count_ = nullptr;                // owned by bar_
    GtkEventController* windowKeys_ = nullptr;  // owned by the window
    std::string searched_;
    guint pendingSearch_ = 0;  // the search after the typing pauses
};

}  // namespace kestrino::gtk
