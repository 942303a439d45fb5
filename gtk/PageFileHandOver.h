#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "platform/PageServices.h"
#include "platform/WebView.h"

namespace kestrino::gtk {

// Files the user drops from another program onto the page, and pictures pasted into its text
// fields. Since the engine's fix for CVE-2025-13947 a drop reaches the page with
// `dataTransfer.files` empty (text/uri-list with no data; WebKitGTK 2.50.6 and 2.54.5, upstream
// WebKit bug 323277), and WebKitGTK 2.50 gives a picture pasted into an <input> or <textarea> no
// item (bug 218519; 2.54.5 gives the file, and nothing is added there).
//
// What the page gets instead, and only the top document of the workspace (the controller
// decides): a drop from another program is taken before the engine sees it; the files of its
// file list are read here and given to the page as File objects in the drag events of a script
// in an isolated world, at the element under the pointer (none when that is a frame); a link
// dragged from a browser, which GTK reads as a file list too, goes as its address. Drags that
// start in this application stay the engine's: a page could name any path in a uri-list it drags
// itself, which is the hole the engine's fix closed. A paste into a field is seen by the isolated
// world as the trusted paste event; when the clipboard then holds a picture and no text, the
// picture follows as a second paste event with the file. No path reaches the page, and nothing
// the page's scripts do can name a file: the only files read are those of the user's drop.
class PageFileHandOver final : public std::enable_shared_from_this<PageFileHandOver> {
public:
    // The largest drop read into the page, all files together: beyond it nothing is handed over.
    static constexpr gsize largestDrop = 100 * 1024 * 1024;

    PageFileHandOver(WebKitWebView* view, platform::WebView& owner);
    ~PageFileHandOver();
    PageFileHandOver(const PageFileHandOver&) = delete;
    PageFileHandOver& operator=(const PageFileHandOver&) = delete;

    // Starts taking drops and pastes; the object must be held by a shared_ptr by then.
    void attach();
    void setDelegate(std::weak_ptr<platform::PageServicesDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

private:
    struct Batch;
    static gboolean accept(GtkDropTarget* target, GdkDrop* drop, gpointer self);
    static gboolean dropped(GtkDropTarget* target, const GValue* value, double x, double y,
                            gpointer self);
    static void pasted(WebKitUserContentManager* content, JSCValue* message, gpointer self);
    static void read(GTask* task, gpointer source, gpointer batch, GCancellable* cancellable);
    static void readDone(GObject* source, GAsyncResult* result, gpointer self);
    // A picture on its way from the clipboard: the weak reference and the type it came as.
    struct Picture {
        gpointer box;
        std::string type;
    };
    static void pictureOffered(GObject* clipboard, GAsyncResult* result, gpointer box);
    static void pictureRead(GObject* memory, GAsyncResult* result, gpointer picture);
    static void delivered(GObject* view, GAsyncResult* result, gpointer);
    bool accepted();
    void deliver(const char* body, GVariant* arguments);

    WebKitWebView* view_;  // owns this object through its host
    platform::WebView& owner_;
    std::weak_ptr<platform::PageServicesDelegate> delegate_;
    GtkEventController* dropTarget_ = nullptr;  // owned by the view
};

}  // namespace kestrino::gtk
