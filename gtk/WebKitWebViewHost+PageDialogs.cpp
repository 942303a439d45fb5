// The page's own dialogs (alert, confirm, prompt, leave question) and file choosers, answered
// through the controller.
#include <memory>
#include <string>
#include <vector>

#include "gtk/WebKitWebViewHost.h"
#include "page/BeforeUnloadAnswer.h"
#include "platform/NavigationDelegate.h"

namespace kestrino::gtk {

// Asks the UI delegate and hands it a completion handler, so the answer may come inside this call
// or long after it returned. The delegate is only held weakly; the alert, confirm and leave
// branches each settle what happens when it is gone.
gboolean WebKitWebViewHost::scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    auto delegate = self->uiDelegate_.lock();
    // Every kind is answered here (TRUE), so WebKit never draws its own English dialog (2.50).
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
            // With nobody to ask, no reference is taken, so WebKit closes the dialog once this
            // handler returns and a waiting confirm gets false.
            if (!delegate) {
                return TRUE;
            }
            // The page waits until the script dialog is closed; keep it until our alert is
            // answered.
            webkit_script_dialog_ref(dialog);
            // Gives back the one reference taken above, so it has to run exactly once per dialog.
            // An alert passes nullopt because it has no yes or no to set; a confirm's value must
            // be set before the close that lets the page go on.
            auto release = [dialog](std::optional<bool> confirmed) {
                if (confirmed) {
                    webkit_script_dialog_confirm_set_confirmed(dialog, *confirmed);
                }
                webkit_script_dialog_close(dialog);
                webkit_script_dialog_unref(dialog);
            };
            const char* text = webkit_script_dialog_get_message(dialog);
            const std::string message = text ? text : "";
            if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_ALERT) {
                delegate->scriptAlert(
                    *self, message,
                    platform::CompletionHandler<>([release] { release(std::nullopt); },
                                                  [release] { release(std::nullopt); }));
            } else {
                delegate->scriptConfirm(
                    *self, message,
                    platform::CompletionHandler<bool>([release](bool ok) { release(ok); },
                                                      [release] { release(false); }));
            }
            return TRUE;
        }
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // No dialog: the page gets null, as from a cancelled prompt.
            return TRUE;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: {
            if (!delegate) {
                // The same constant serves as the fallback answer further down, so a missing
                // delegate and a question nobody answered end alike. No close is needed, as no
                // reference was taken.
                webkit_script_dialog_confirm_set_confirmed(dialog, BeforeUnloadAnswer::unanswered);
                return TRUE;
            }
            // An early answer is only set; a late one closes the dialog the engine waits on
            // (BeforeUnloadAnswer).
            auto state = std::make_shared<BeforeUnloadAnswer>();
            // Copied into both callbacks below, hence the shared state: whichever runs sees the
            // same record. The dialog is touched only for setAndClose, because an early answer has
            // no reference of its own to give back.
            auto answer = [dialog, state](bool leave) {
                if (state->answer(leave) == BeforeUnloadAnswer::Apply::setAndClose) {
                    webkit_script_dialog_confirm_set_confirmed(dialog, leave);
                    webkit_script_dialog_close(dialog);
                    webkit_script_dialog_unref(dialog);
                }
            };
            delegate->scriptBeforeUnloadConfirm(*self, self->leaving_,
                                                platform::CompletionHandler<bool>(answer, [answer] {
                                                    answer(BeforeUnloadAnswer::unanswered);
                                                }));
            // This must follow the delegate call, which may already have answered. An early answer
            // is set while WebKit still holds the dialog; otherwise the reference taken here keeps
            // it alive until the late answer closes and releases it.
            if (const auto early = state->handlerReturns()) {
                webkit_script_dialog_confirm_set_confirmed(dialog, *early);
            } else {
                webkit_script_dialog_ref(dialog);
            }
            return TRUE;
        }
    }
    return TRUE;
}

gboolean WebKitWebViewHost::fileChooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                        gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    auto delegate = self->uiDelegate_.lock();
    if (!delegate) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }
    // The chooser may be answered after this handler has returned; the matching unref ends the
    // answer below, which therefore must run only once.
    g_object_ref(request);
    auto answer = [request](std::optional<std::vector<std::filesystem::path>> chosen) {
        if (chosen) {
            std::vector<std::string> paths;
            for (const auto& path : *chosen) {
                paths.push_back(path.string());
            }
            // The pointers are collected in a second pass, once all strings are in place: a
            // growing vector moves its strings, which would leave earlier c_str() pointers
            // dangling.
            std::vector<const char*> list;
            for (const auto& path : paths) {
                list.push_back(path.c_str());
            }
            // WebKit takes no count and reads up to this null: two chosen files make a list of
            // three entries.
            list.push_back(nullptr);
            webkit_file_chooser_request_select_files(request, list.data());
        } else {
            webkit_file_chooser_request_cancel(request);
        }
        g_object_unref(request);
    };
    // WebKitGTK (2.50) does not say whether the input takes folders (webkitdirectory): the
    // chooser offers files only.
    const platform::FileChooserRequest asked{
        static_cast<bool>(webkit_file_chooser_request_get_select_multiple(request))};
    delegate->runFileChooser(
        *self, asked,
        platform::CompletionHandler<std::optional<std::vector<std::filesystem::path>>>(
            answer, [answer] { answer(std::nullopt); }));
    return TRUE;
}

}  // namespace kestrino::gtk
