#include "gtk/PageFileHandOver.h"

#include <string>
#include <vector>

#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

namespace {

constexpr const char* filesWorld = "kestrino-files";
constexpr const char* pasteHandler = "kestrinoPaste";

// Notes the field of a trusted paste that brought no file, and tells the application.
constexpr const char* pasteScript = R"JS(
window.addEventListener('paste', (event) => {
  const field = event.target;
  if (!event.isTrusted ||
      !(field instanceof HTMLTextAreaElement || field instanceof HTMLInputElement)) return;
  if (event.clipboardData && event.clipboardData.files.length > 0) return;
  globalThis.kestrinoPasteField = field;
  window.webkit.messageHandlers.kestrinoPaste.postMessage('paste');
}, true);
)JS";

// The bytes come as base64 text: the engine passes the arguments of a call as JSON values.
constexpr const char* decodeFunction = R"JS(
const bytes = (text) => {
  const raw = atob(text);
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) out[i] = raw.charCodeAt(i);
  return out;
};
)JS";

// A drop as the page would have had it from the engine: dragenter and dragover at the element
// under the pointer, then, once a drop zone that shows itself on dragenter is drawn, the drop at
// whatever is under the pointer then. Never into a frame.
constexpr const char* dropBody = R"JS(
const inFrame = (element) => !element || element.closest('iframe, frame, object, embed');
const first = document.elementFromPoint(x, y);
if (inFrame(first)) return 'frame';
const made = JSON.parse(files).map((file) => new File([bytes(file.data)], file.name,
                                          {type: file.type, lastModified: file.modified}));
const transfer = () => {
  const carried = new DataTransfer();
  for (const file of made) carried.items.add(file);
  if (links) {
    carried.setData('text/uri-list', links);
    carried.setData('text/plain', links.split('\r\n')[0]);
  }
  return carried;
};
const fire = (element, type) => element.dispatchEvent(new DragEvent(type, {
  bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y,
  dataTransfer: transfer()}));
fire(first, 'dragenter');
fire(first, 'dragover');
await new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(resolve));
  setTimeout(resolve, 100);
});
const under = document.elementFromPoint(x, y);
const target = inFrame(under) ? first : under;
if (target !== first) fire(target, 'dragenter');
fire(target, 'drop');
return 'dropped';
)JS";

// The picture of a paste, to the field that had it, if it still has the focus.
constexpr const char* pasteBody = R"JS(
const field = globalThis.kestrinoPasteField;
globalThis.kestrinoPasteField = null;
if (!field || !field.isConnected || document.activeElement !== field) return 'gone';
const carried = new DataTransfer();
carried.items.add(new File([bytes(data)], name, {type}));
field.dispatchEvent(new ClipboardEvent('paste', {bubbles: true, cancelable: true,
                                                 composed: true, clipboardData: carried}));
return 'pasted';
)JS";

using WeakHandOver = std::weak_ptr<PageFileHandOver>;

// A weak reference handed to a GLib callback, taken back exactly once there.
gpointer weakBox(const std::shared_ptr<PageFileHandOver>& self) {
    return std::make_unique<WeakHandOver>(self).release();
}

std::shared_ptr<PageFileHandOver> takeWeakBox(gpointer box) {
    const std::unique_ptr<WeakHandOver> owned(static_cast<WeakHandOver*>(box));
    return owned->lock();
}

// A JSON string: the engine takes only plain values as a call's arguments (WebKitGTK 2.50
// refuses arrays), so the files go as one JSON text.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            quoted += "\\u00";
            quoted += hex[byte >> 4];
            quoted += hex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

// The files of one drop, read off the main thread.
struct PageFileHandOver::Batch {
    struct File {
        std::string name;
        std::string type;
        double modified = 0;
        std::string data;  // base64
    };
    std::vector<GObjectPtr<GFile>> dropped;
    double x = 0;
    double y = 0;
    std::vector<File> files;
    // The addresses of what was no local file, as a text/uri-list.
    std::string links;
    bool tooLarge = false;
    static void release(gpointer batch) {
        const std::unique_ptr<Batch> owned(static_cast<Batch*>(batch));
    }
};

PageFileHandOver::PageFileHandOver(WebKitWebView* view, platform::WebView& owner)
    : view_(view), owner_(owner) {}

PageFileHandOver::~PageFileHandOver() {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    g_signal_handlers_disconnect_by_data(content, this);
    if (dropTarget_) {
        g_signal_handlers_disconnect_by_data(dropTarget_, this);
        gtk_widget_remove_controller(GTK_WIDGET(view_), dropTarget_);
    }
}

void PageFileHandOver::attach() {
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    // Before the engine's own drop target, which would otherwise take the drop and lose its files.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    g_signal_connect(target, "accept", G_CALLBACK(accept), this);
    // A copy wherever the pointer is: the page learns where only with the drop.
    g_signal_connect(target, "motion",
                     G_CALLBACK(+[](GtkDropTarget*, double, double, gpointer) -> GdkDragAction {
                         return GDK_ACTION_COPY;
                     }),
                     nullptr);
    g_signal_connect(target, "drop", G_CALLBACK(dropped), this);
    dropTarget_ = GTK_EVENT_CONTROLLER(target);
    gtk_widget_add_controller(GTK_WIDGET(view_), dropTarget_);

    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        pasteScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, filesWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(content, pasteHandler, filesWorld);
    const std::string signal = std::string("script-message-received::") + pasteHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(pasted), this);
}

bool PageFileHandOver::accepted() {
    auto delegate = delegate_.lock();
    return delegate && delegate->acceptsUserFiles(owner_);
}

gboolean PageFileHandOver::accept(GtkDropTarget*, GdkDrop* drop, gpointer data) {
    auto* self = static_cast<PageFileHandOver*>(data);
    // A drag of this application's own (the page's) stays the engine's.
    return gdk_drop_get_drag(drop) == nullptr && self->accepted();
}

gboolean PageFileHandOver::dropped(GtkDropTarget*, const GValue* value, double x, double y,
                                   gpointer data) {
    auto* self = static_cast<PageFileHandOver*>(data);
    if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST) || !self->accepted()) {
        return FALSE;
    }
    auto batch = std::make_unique<Batch>();
    // The page's coordinates are CSS pixels: the view's divided by its zoom.
    const double zoom = webkit_web_view_get_zoom_level(self->view_);
    batch->x = x / (zoom > 0 ? zoom : 1.0);
    batch->y = y / (zoom > 0 ? zoom : 1.0);
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
    GSList* files = list ? gdk_file_list_get_files(list) : nullptr;
    for (GSList* item = files; item; item = item->next) {
        batch->dropped.push_back(GObjectPtr<GFile>::retain(G_FILE(item->data)));
    }
    g_slist_free(files);
    if (batch->dropped.empty()) {
        return FALSE;
    }
    GTask* task = g_task_new(nullptr, nullptr, &PageFileHandOver::readDone,
                             weakBox(self->shared_from_this()));
    g_task_set_task_data(task, batch.release(), &Batch::release);
    g_task_run_in_thread(task, &PageFileHandOver::read);
    g_object_unref(task);
    return TRUE;
}

void PageFileHandOver::read(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* batch = static_cast<Batch*>(data);
    gsize total = 0;
    for (const auto& file : batch->dropped) {
        // Only local files, each exactly as dropped: no folder is walked, no other name looked up.
        if (!g_file_is_native(file.get())) {
            // A link (a browser's drag reads as a file list too): handed on as the address.
            GCharPtr uri(g_file_get_uri(file.get()));
            if (uri && g_utf8_validate(uri.get(), -1, nullptr)) {
                batch->links += (batch->links.empty() ? "" : "\r\n") + std::string(uri.get());
            }
            continue;
        }
        GObjectPtr<GFileInfo> info = GObjectPtr<GFileInfo>::adopt(g_file_query_info(
            file.get(),
            G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE
                                           "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE
                                           "," G_FILE_ATTRIBUTE_TIME_MODIFIED,
            G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
        if (!info || g_file_info_get_file_type(info.get()) != G_FILE_TYPE_REGULAR) {
            continue;
        }
        total += static_cast<gsize>(g_file_info_get_size(info.get()));
        if (total > largestDrop) {
            batch->tooLarge = true;
            batch->files.clear();
            batch->links.clear();
            break;
        }
        char* contents = nullptr;
        gsize length = 0;
        if (!g_file_load_contents(file.get(), nullptr, &contents, &length, nullptr, nullptr)) {
            continue;
        }
        GCharPtr owned(contents);
        Batch::File read;
        // Shown as text to the page: a name that is not UTF-8 comes with replacement characters.
        GCharPtr path(g_file_get_path(file.get()));
        GCharPtr name(g_filename_display_basename(path.get()));
        read.name = name ? name.get() : "";
        const char* contentType = g_file_info_get_content_type(info.get());
        GCharPtr mime(contentType ? g_content_type_get_mime_type(contentType) : nullptr);
        // The page sees what a browser would give it: a known type, or none.
        read.type = mime && std::string(mime.get()) != "application/octet-stream" ? mime.get() : "";
        read.modified = static_cast<double>(g_file_info_get_attribute_uint64(
                            info.get(), G_FILE_ATTRIBUTE_TIME_MODIFIED)) *
                        1000.0;
        GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(contents), length));
        read.data = encoded.get();
        batch->files.push_back(std::move(read));
    }
    g_task_return_boolean(task, TRUE);
}

void PageFileHandOver::readDone(GObject*, GAsyncResult* result, gpointer box) {
    auto self = takeWeakBox(box);
    auto* batch = static_cast<Batch*>(g_task_get_task_data(G_TASK(result)));
    // The top document may have changed while the files were read.
    if (!self || (batch->files.empty() && batch->links.empty()) || !self->accepted()) {
        if (batch->tooLarge) {
            g_warning("Kestrino hands at most %u MiB of dropped files to the page.",
                      static_cast<unsigned>(largestDrop / (1024 * 1024)));
        }
        return;
    }
    std::string files = "[";
    for (const auto& file : batch->files) {
        if (files.size() > 1) {
            files += ",";
        }
        files += "{\"name\":" + jsonString(file.name) + ",\"type\":" + jsonString(file.type) +
                 ",\"modified\":" + std::to_string(static_cast<long long>(file.modified)) +
                 ",\"data\":\"" + file.data + "\"}";
    }
    files += "]";
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_double(batch->x));
    g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_double(batch->y));
    g_variant_builder_add(&arguments, "{sv}", "files", g_variant_new_string(files.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "links", g_variant_new_string(batch->links.c_str()));
    self->deliver(dropBody, g_variant_builder_end(&arguments));
}

void PageFileHandOver::pasted(WebKitUserContentManager*, JSCValue*, gpointer data) {
    auto* self = static_cast<PageFileHandOver*>(data);
    if (!self->accepted()) {
        return;
    }
    GdkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(self->view_));
    GdkContentFormats* offered = gdk_content_formats_union_deserialize_gtypes(
        gdk_content_formats_ref(gdk_clipboard_get_formats(clipboard)));
    // A picture alone: with text beside it the engine has pasted the text already. The formats
    // of another program's clipboard may not be known yet (GTK 4.8 on X11 fetches them on
    // demand): the picture is then asked for all the same, and is there or not.
    const bool withText = gdk_content_formats_contain_gtype(offered, G_TYPE_STRING) ||
                          gdk_content_formats_contain_gtype(offered, GDK_TYPE_FILE_LIST);
    gdk_content_formats_unref(offered);
    if (withText) {
        return;
    }
    // The picture as PNG, which every program that copies a picture offers (GTK's own textures
    // included). Asked for a texture, or given a choice of types, GTK 4.8 on X11 picks one the
    // other program lists but cannot give (image/x-xpixmap, image/bmp) and gets nothing.
    static const char* pictureTypes[] = {"image/png", nullptr};
    gdk_clipboard_read_async(clipboard, pictureTypes, G_PRIORITY_DEFAULT, nullptr,
                             &PageFileHandOver::pictureOffered, weakBox(self->shared_from_this()));
}

void PageFileHandOver::pictureOffered(GObject* clipboard, GAsyncResult* result, gpointer box) {
    const char* type = nullptr;
    GInputStream* stream =
        gdk_clipboard_read_finish(GDK_CLIPBOARD(clipboard), result, &type, nullptr);
    if (!stream) {
        takeWeakBox(box);
        return;
    }
    auto* picture = std::make_unique<Picture>(Picture{box, type ? type : ""}).release();
    GOutputStream* memory = g_memory_output_stream_new_resizable();
    g_output_stream_splice_async(memory, stream,
                                 GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                                          G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                                 G_PRIORITY_DEFAULT, nullptr, &PageFileHandOver::pictureRead,
                                 picture);
    g_object_unref(stream);
    g_object_unref(memory);
}

void PageFileHandOver::pictureRead(GObject* memory, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Picture> picture(static_cast<Picture*>(data));
    auto self = takeWeakBox(picture->box);
    const gssize read = g_output_stream_splice_finish(G_OUTPUT_STREAM(memory), result, nullptr);
    if (!self || read <= 0 || !self->accepted()) {
        return;
    }
    GBytes* bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(memory));
    gsize length = 0;
    const auto* contents = static_cast<const guchar*>(g_bytes_get_data(bytes, &length));
    GCharPtr encoded(g_base64_encode(contents, length));
    g_bytes_unref(bytes);
    // The name browsers give a pasted picture: "image" and the type's own extension.
    const std::string type = picture->type;
    const std::string name =
        "image." + (type == "image/jpeg" ? std::string("jpg") : type.substr(6));
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "type", g_variant_new_string(type.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "data", g_variant_new_string(encoded.get()));
    self->deliver(pasteBody, g_variant_builder_end(&arguments));
}

void PageFileHandOver::deliver(const char* body, GVariant* arguments) {
    const std::string script = std::string(decodeFunction) + body;
    webkit_web_view_call_async_javascript_function(view_, script.c_str(), -1, arguments, filesWorld,
                                                   nullptr, nullptr, &PageFileHandOver::delivered,
                                                   nullptr);
}

void PageFileHandOver::delivered(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    GObjectPtr<JSCValue> value =
        GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error));
    if (error) {
        // The page may have gone meanwhile; the line tells that from a fault of this code.
        GErrorPtr owned(error);
        g_warning("Kestrino could not hand the user's files to the page: %s", owned->message);
    }
}

}  // namespace kestrino::gtk
