/*
 * Builds dialogs, file choosers, the header layout and style loading against whichever GTK and
 * libadwaita headers are present, compiling one branch of each #if. Dialogs and choosers answer
 * later: the caller's callback moves into a heap record that travels as user data, and the handler
 * takes that record into a unique_ptr, which frees it after the answer. Chosen files pass through
 * localPath or localPaths before the caller sees them. The two functions at the end set
 * environment variables instead, so they have to run before the libraries read them.
 */
#include "gtk/ToolkitCompat.h"

#include <adwaita.h>
#include <webkit/webkit.h>

#include <memory>
#include <utility>

#include "gtk/GObjectPtr.h"

// What each toolkit version gives; named for the widget or call chosen.
#define KESTRINO_USE_ADW_DIALOG ADW_CHECK_VERSION(1, 5, 0)  // AdwAlertDialog, AdwAboutDialog
// These macros expand inside each #if and compare the headers of the build, not the library loaded
// at run time.
#define KESTRINO_USE_ADW_TOOLBAR_VIEW ADW_CHECK_VERSION(1, 4, 0)
#define KESTRINO_USE_GTK_FILE_DIALOG GTK_CHECK_VERSION(4, 10, 0)
#define KESTRINO_USE_CSS_FROM_STRING GTK_CHECK_VERSION(4, 12, 0)

namespace kestrino::gtk::compat {

namespace {

// Responses are named by their position, so the answer maps back to an index.
std::string responseID(std::size_t index) {
    return std::to_string(index);
}

// Reverses responseID: "2" gives 2. A null ID, one without leading digits or one too large for
// unsigned long gives fallback.
std::size_t responseIndex(const char* id, std::size_t fallback) {
    if (!id) {
        return fallback;
    }
    // stoul throws on such input, and an exception must not travel out through GLib's C signal
    // code.
    try {
        return static_cast<std::size_t>(std::stoul(id));
    } catch (const std::exception&) {
        return fallback;
    }
}

// Carries the caller's callback through the signal's user data. dialogAnswered owns it from the
// moment the response arrives.
struct DialogAnswer {
    std::function<void(std::size_t)> answered;
    // Copied from the spec, which the caller may have destroyed by the time the person answers.
    std::size_t closeResponse;
};

// Both dialogs emit "response" once and then close; the answer is freed with the first call.
void dialogAnswered(GObject* dialog, const char* response, gpointer data) {
    std::unique_ptr<DialogAnswer> answer(static_cast<DialogAnswer*>(data));
    // Finds the handler by its data pointer, so no later emission can reach the record once it is
    // freed. The record itself lives until this function returns, after the callback.
    g_signal_handlers_disconnect_by_data(dialog, data);
    if (answer->answered) {
        answer->answered(responseIndex(response, answer->closeResponse));
    }
}

}  // namespace

void presentMessageDialog(GtkWindow* parent, const MessageDialog& spec,
                          std::function<void(std::size_t response)> answered) {
    // Null tells libadwaita that there is no body.
    const char* body = spec.body.empty() ? nullptr : spec.body.c_str();
#if KESTRINO_USE_ADW_DIALOG
    AdwDialog* dialog = adw_alert_dialog_new(spec.heading.c_str(), body);
    AdwAlertDialog* alert = ADW_ALERT_DIALOG(dialog);
    // Three responses get the IDs "0", "1" and "2"; choosing the last emits "2", which
    // responseIndex turns back into 2. libadwaita copies the strings, so the temporaries may go
    // after each call.
    for (std::size_t index = 0; index < spec.responses.size(); ++index) {
        adw_alert_dialog_add_response(alert, responseID(index).c_str(),
                                      spec.responses[index].c_str());
    }
    adw_alert_dialog_set_default_response(alert, responseID(spec.defaultResponse).c_str());
    adw_alert_dialog_set_close_response(alert, responseID(spec.closeResponse).c_str());
    if (spec.extraChild) {
        adw_alert_dialog_set_extra_child(alert, spec.extraChild);
    }
    auto* answer = new DialogAnswer{std::move(answered), spec.closeResponse};
    g_signal_connect(dialog, "response", G_CALLBACK(dialogAnswered), answer);
    // Without a parent, libadwaita shows the dialog in a window of its own.
    adw_dialog_present(dialog, parent ? GTK_WIDGET(parent) : nullptr);
#else
    GtkWidget* dialog = adw_message_dialog_new(parent, spec.heading.c_str(), body);
    AdwMessageDialog* message = ADW_MESSAGE_DIALOG(dialog);
    for (std::size_t index = 0; index < spec.responses.size(); ++index) {
        adw_message_dialog_add_response(message, responseID(index).c_str(),
                                        spec.responses[index].c_str());
    }
    adw_message_dialog_set_default_response(message, responseID(spec.defaultResponse).c_str());
    adw_message_dialog_set_close_response(message, responseID(spec.closeResponse).c_str());
    if (spec.extraChild) {
        adw_message_dialog_set_extra_child(message, spec.extraChild);
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    auto* answer = new DialogAnswer{std::move(answered), spec.closeResponse};
    g_signal_connect(dialog, "response", G_CALLBACK(dialogAnswered), answer);
    gtk_window_present(GTK_WINDOW(dialog));
#endif
}

void presentAbout(GtkWindow* parent, const AboutFacts& facts) {
#if KESTRINO_USE_ADW_DIALOG
    AdwDialog* about = adw_about_dialog_new();
    AdwAboutDialog* fields = ADW_ABOUT_DIALOG(about);
    adw_about_dialog_set_application_name(fields, facts.applicationName.c_str());
    adw_about_dialog_set_application_icon(fields, facts.iconName.c_str());
    adw_about_dialog_set_version(fields, facts.version.c_str());
    adw_about_dialog_set_comments(fields, facts.comments.c_str());
    if (!facts.linkURL.empty()) {
        adw_about_dialog_add_link(fields, facts.linkTitle.c_str(), facts.linkURL.c_str());
    }
    adw_dialog_present(about, parent ? GTK_WIDGET(parent) : nullptr);
#else
    GtkWidget* about = adw_about_window_new();
    AdwAboutWindow* fields = ADW_ABOUT_WINDOW(about);
    // The constructor takes no parent, so the tie is made here; a null parent leaves the window
    // independent.
    gtk_window_set_transient_for(GTK_WINDOW(about), parent);
    adw_about_window_set_application_name(fields, facts.applicationName.c_str());
    adw_about_window_set_application_icon(fields, facts.iconName.c_str());
    adw_about_window_set_version(fields, facts.version.c_str());
    adw_about_window_set_comments(fields, facts.comments.c_str());
    if (!facts.linkURL.empty()) {
        adw_about_window_add_link(fields, facts.linkTitle.c_str(), facts.linkURL.c_str());
    }
    gtk_window_present(GTK_WINDOW(about));
#endif
}

namespace {

// Keeps the list's order and drops files for which GIO has no local path: three files, one of them
// without a path, give two entries. A null list gives an empty vector.
std::vector<std::filesystem::path> localPaths(GListModel* files) {
    std::vector<std::filesystem::path> paths;
    const guint count = files ? g_list_model_get_n_items(files) : 0;
    for (guint index = 0; index < count; ++index) {
        // g_list_model_get_item returns a new reference, which adopt takes over so that each pass
        // releases its own.
        auto file = GObjectPtr<GFile>::adopt(G_FILE(g_list_model_get_item(files, index)));
        GCharPtr path(g_file_get_path(file.get()));
        if (path) {
            paths.emplace_back(path.get());
        }
    }
    return paths;
}

// A null file, which is how a cancelled or failed choice arrives, and a file without a local path
// both give nullopt, so the caller cannot tell them apart.
std::optional<std::filesystem::path> localPath(GFile* file) {
    GCharPtr path(file ? g_file_get_path(file) : nullptr);
    if (!path) {
        return std::nullopt;
    }
    return std::filesystem::path(path.get());
}

#if KESTRINO_USE_GTK_FILE_DIALOG

// The dialog's answer: the file dialog calls back exactly once, cancelled or not, and the
// request is freed then.
struct FileRequest {
    // Holds the reference the dialog was created with until the request is deleted.
    GObjectPtr<GtkFileDialog> dialog;
    std::function<void(GtkFileDialog*, GAsyncResult*)> finish;
};

// Serves saving and opening alike. Each kind of request has its own finish call in GTK, so that
// call sits in the request's closure.
void fileDialogFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<FileRequest> request(static_cast<FileRequest*>(data));
    request->finish(GTK_FILE_DIALOG(source), result);
}

// Returns the dialog with its creation reference, which the caller has to adopt. An empty title is
// not set, which leaves the title to the toolkit.
GtkFileDialog* newFileDialog(const std::string& title) {
    GtkFileDialog* dialog = gtk_file_dialog_new();
    if (!title.empty()) {
        gtk_file_dialog_set_title(dialog, title.c_str());
    }
    gtk_file_dialog_set_modal(dialog, TRUE);
    return dialog;
}

#else

// Plays the part of FileRequest for the older native chooser. Cancelling arrives as a response
// too, so handle has to look at the response code.
struct ChooserAnswer {
    std::function<void(GtkFileChooser*, int)> handle;
};

void chooserAnswered(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<ChooserAnswer> answer(static_cast<ChooserAnswer*>(data));
    g_signal_handlers_disconnect_by_data(dialog, data);
    // Runs before the reference is dropped, since handle still reads the chosen files from the
    // dialog.
    answer->handle(GTK_FILE_CHOOSER(dialog), response);
    // The reference the chooser was made with.
    g_object_unref(dialog);
}

// Takes over the caller's reference to chooser. A native dialog is not a widget and no window
// keeps it alive, so the reference has to last until chooserAnswered releases it.
void showChooser(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser*, int)> handle) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(chooserAnswered),
                     new ChooserAnswer{std::move(handle)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

#endif

}  // namespace

void chooseFileToSave(GtkWindow* parent, const SaveChoice& choice,
                      std::function<void(std::optional<std::filesystem::path>)> completion) {
#if KESTRINO_USE_GTK_FILE_DIALOG
    auto dialog = GObjectPtr<GtkFileDialog>::adopt(newFileDialog(choice.title));
    gtk_file_dialog_set_initial_name(dialog.get(), choice.initialName.c_str());
    // Taken before the move below empties dialog. The pointer stays valid because the request now
    // holds the reference.
    GtkFileDialog* started = dialog.get();
    auto* request = new FileRequest{
        std::move(dialog),
        [completion = std::move(completion)](GtkFileDialog* source, GAsyncResult* result) {
            // Cancelling and failing both leave no file.
            auto file =
                GObjectPtr<GFile>::adopt(gtk_file_dialog_save_finish(source, result, nullptr));
            completion(localPath(file.get()));
        }};
    gtk_file_dialog_save(started, parent, nullptr, fileDialogFinished, request);
#else
    // The two null labels leave the button texts to GTK.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        choice.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), choice.initialName.c_str());
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), choice.canCreateFolders);
    // GTK asks its own question before an existing file is chosen.
    showChooser(chooser,
                [completion = std::move(completion)](GtkFileChooser* dialog, int response) {
                    std::optional<std::filesystem::path> chosen;
                    // With any other response, such as cancelling or closing, chosen stays
                    // nullopt.
                    if (response == GTK_RESPONSE_ACCEPT) {
                        auto file = GObjectPtr<GFile>::adopt(gtk_file_chooser_get_file(dialog));
                        chosen = localPath(file.get());
                    }
                    completion(std::move(chosen));
                });
#endif
}

// Cancelling or failing gives nullopt, while accepting files that have no local path gives an
// empty vector. Callers have to expect both.
void chooseFilesToOpen(
    GtkWindow* parent, const OpenChoice& choice,
    std::function<void(std::optional<std::vector<std::filesystem::path>>)> completion) {
#if KESTRINO_USE_GTK_FILE_DIALOG
    auto dialog = GObjectPtr<GtkFileDialog>::adopt(newFileDialog(""));
    GtkFileDialog* started = dialog.get();
    // Copied because choice may be gone when the dialog answers. The start call below and the
    // finish call in the closure both branch on this value, as GTK requires the two to match.
    const bool multiple = choice.multiple;
    auto* request = new FileRequest{
        std::move(dialog), [multiple, completion = std::move(completion)](GtkFileDialog* source,
                                                                          GAsyncResult* result) {
            std::optional<std::vector<std::filesystem::path>> chosen;
            if (multiple) {
                auto files = GObjectPtr<GListModel>::adopt(
                    gtk_file_dialog_open_multiple_finish(source, result, nullptr));
                // A null list means no choice was made; passing it to localPaths would turn that
                // into an empty vector.
                if (files) {
                    chosen = localPaths(files.get());
                }
            } else {
                auto file =
                    GObjectPtr<GFile>::adopt(gtk_file_dialog_open_finish(source, result, nullptr));
                if (file) {
                    // Filled in before the path is known, so a file without a local path ends as
                    // an empty vector, just as localPaths would give.
                    chosen.emplace();
                    if (auto path = localPath(file.get())) {
                        chosen->push_back(std::move(*path));
                    }
                }
            }
            completion(std::move(chosen));
        }};
    if (multiple) {
        gtk_file_dialog_open_multiple(started, parent, nullptr, fileDialogFinished, request);
    } else {
        gtk_file_dialog_open(started, parent, nullptr, fileDialogFinished, request);
    }
#else
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), choice.multiple);
    showChooser(
        chooser, [completion = std::move(completion)](GtkFileChooser* dialog, int response) {
            std::optional<std::vector<std::filesystem::path>> chosen;
            if (response == GTK_RESPONSE_ACCEPT) {
                // A single choice comes as a list of one, so this covers both modes.
                auto files = GObjectPtr<GListModel>::adopt(gtk_file_chooser_get_files(dialog));
                chosen = localPaths(files.get());
            }
            completion(std::move(chosen));
        });
#endif
}

// The result is an AdwToolbarView or a GtkBox depending on the build, so callers should treat it
// as a plain widget.
GtkWidget* underHeaderBar(GtkWidget* headerBar, GtkWidget* content) {
#if KESTRINO_USE_ADW_TOOLBAR_VIEW
    GtkWidget* layout = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(layout), headerBar);
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(layout), content);
    // A header bar outside a toolbar view has its line below it unless it is flat.
    adw_toolbar_view_set_top_bar_style(ADW_TOOLBAR_VIEW(layout), ADW_TOOLBAR_RAISED);
#else
    GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(layout), headerBar);
    // A vertical box gives spare height to children that expand; otherwise the content would keep
    // its natural height.
    gtk_widget_set_vexpand(content, TRUE);
    gtk_box_append(GTK_BOX(layout), content);
#endif
    return layout;
}

// The flat look belongs to the layout in one build and to the header bar in the other, so callers
// pass both and each build ignores one. Repeating a call with the same value changes nothing.
void setHeaderBarFlat(GtkWidget* layout, GtkWidget* headerBar, bool flat) {
#if KESTRINO_USE_ADW_TOOLBAR_VIEW
    (void)headerBar;
    adw_toolbar_view_set_top_bar_style(ADW_TOOLBAR_VIEW(layout),
                                       flat ? ADW_TOOLBAR_FLAT : ADW_TOOLBAR_RAISED);
#else
    (void)layout;
    if (flat) {
        gtk_widget_add_css_class(headerBar, "flat");
    } else {
        gtk_widget_remove_css_class(headerBar, "flat");
    }
#endif
}

// Either call replaces whatever the provider had loaded before.
void loadStyleSheet(GtkCssProvider* provider, const std::string& css) {
#if KESTRINO_USE_CSS_FROM_STRING
    gtk_css_provider_load_from_string(provider, css.c_str());
#else
    gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
#endif
}

// A build against GTK 4.14 headers that runs on 4.18 takes the second branch, which an #if would
// get wrong.
void disableGdkGl() {
    // The running GTK reads the switch, so its version decides.
    if (gtk_get_major_version() == 4 && gtk_get_minor_version() < 16) {
        // FALSE leaves a value already in the environment as it is, whatever it holds.
        g_setenv("GDK_DEBUG", "gl-disable", FALSE);
    } else {
        g_setenv("GDK_DISABLE", "gl", FALSE);
    }
}

void disableUnusedDmabufRenderer() {
    // Version 2.50 fails both tests and sets nothing, 2.54 passes the second, and 3.0 passes the
    // first whatever its minor number.
    if (webkit_get_major_version() > 2 || webkit_get_minor_version() >= 54) {
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    }
}

}  // namespace kestrino::gtk::compat
