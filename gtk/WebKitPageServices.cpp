/*
 * Connects one web view's permission requests, notifications and frame messages to a weakly held
 * delegate, and holds two helpers that switch on spell checking and calls. The constructor
 * installs the frame guard and script and connects the signals; the handlers get the object back
 * from their data pointer, so the destructor must disconnect every one of them. Media and
 * clipboard questions are answered later through a completion handler that holds the request, and
 * without a delegate they are denied at once. Shown notifications are kept by id in
 * notifications_, which links a click on the desktop to the page's own object.
 */
#include "gtk/WebKitPageServices.h"

#include <optional>
#include <string>

#include "gtk/FrameScripts.h"
#include "page/MediaPermissions.h"
#include "page/SpellChecking.h"

namespace kestrino::gtk {

namespace {

// Reduces an address to its origin, dropping path and query. A null or empty address gives
// nothing, and so does an origin with no text form, such as an opaque one, so callers never see an
// empty string standing for an origin.
std::optional<std::string> originOf(const char* uri) {
    if (!uri || !*uri) {
        return std::nullopt;
    }
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    if (!origin) {
        return std::nullopt;
    }
    // The text is a separate allocation owned by GCharPtr, so the origin can be released before
    // the text is read.
    GCharPtr text(webkit_security_origin_to_string(origin));
    webkit_security_origin_unref(origin);
    if (!text) {
        return std::nullopt;
    }
    return std::string(text.get());
}

}  // namespace

WebKitPageServices::WebKitPageServices(WebKitWebView* view, platform::WebView& owner,
                                       std::vector<std::string> notificationOrigins)
    : view_(view), owner_(owner), notificationOrigins_(std::move(notificationOrigins)) {
    // A frame's capture request is refused by the engine itself; what reaches permission-request
    // is the top document's own.
    addFrameCaptureGuard(webkit_web_view_get_user_content_manager(view_));
    g_signal_connect(view_, "permission-request", G_CALLBACK(permissionRequested), this);
    g_signal_connect(view_, "show-notification", G_CALLBACK(showNotification), this);
    watchFrameMessages();
    // The engine asks for the initial permissions when it starts a web process for the context,
    // before that process runs any page.
    g_signal_connect(webkit_web_view_get_context(view_), "initialize-notification-permissions",
                     G_CALLBACK(initializeNotificationPermissions), this);
}

WebKitPageServices::~WebKitPageServices() {
    // These notifications are still open and hold a reference elsewhere perhaps, so a later
    // "closed" must not reach this object.
    for (auto& [id, notification] : notifications_) {
        g_signal_handlers_disconnect_by_data(notification.get(), this);
    }
    // The context and the content manager are not owned here and can live on after this object.
    // view_ has to be still valid at this point, since both are looked up through it.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    g_signal_handlers_disconnect_by_data(view_, this);
}

void WebKitPageServices::initializeNotificationPermissions(WebKitWebContext* context,
                                                           gpointer data) {
    auto* self = static_cast<WebKitPageServices*>(data);
    GList* allowed = nullptr;
    for (const auto& origin : self->notificationOrigins_) {
        // An origin that WebKit cannot parse is left out, which means it is not granted; the
        // others still are.
        if (WebKitSecurityOrigin* parsed = webkit_security_origin_new_for_uri(origin.c_str())) {
            allowed = g_list_append(allowed, parsed);
        }
    }
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    // The list and the origin references in it still belong to this function after the call, so
    // both are released here.
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

gboolean WebKitPageServices::permissionRequested(WebKitWebView*, WebKitPermissionRequest* request,
                                                 gpointer data) {
    auto* self = static_cast<WebKitPageServices*>(data);
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        self->askForMedia(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
        return TRUE;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        self->askForClipboard(request);
        return TRUE;
    }

    // Notifications from an origin not granted beforehand, location, device lists, pointer
    // lock, storage access: refused without a question.
    webkit_permission_request_deny(request);
    return TRUE;
}

// Turns the engine's three device flags and the top document's origin into one question for the
// delegate. The delegate may answer during the call or long after it; the request is settled when
// the answer arrives.
void WebKitPageServices::askForMedia(WebKitUserMediaPermissionRequest* request) {
    auto delegate = delegate_.lock();
    if (!delegate) {
        webkit_permission_request_deny(WEBKIT_PERMISSION_REQUEST(request));
        return;
    }
    // The address is read now, with the request, because the view may show another page by the
    // time the answer comes. A view without an address asks with no origin.
    const platform::MediaRequest asked = MediaPermissions::request(
        {static_cast<bool>(webkit_user_media_permission_is_for_video_device(request)),
         static_cast<bool>(webkit_user_media_permission_is_for_audio_device(request)),
         static_cast<bool>(webkit_user_media_permission_is_for_display_device(request))},
        originOf(webkit_web_view_get_uri(view_)));
    // The engine waits for the answer as long as the request is alive.
    GObjectPtr<WebKitPermissionRequest> held =
        GObjectPtr<WebKitPermissionRequest>::retain(WEBKIT_PERMISSION_REQUEST(request));
    // Holding the request by value lets both callbacks below share it after this function has
    // returned. The second one takes no answer and denies.
    auto answer = [held](bool allowed) {
        if (allowed) {
            webkit_permission_request_allow(held.get());
        } else {
            webkit_permission_request_deny(held.get());
        }
    };
    delegate->decideMediaAccess(
        owner_, asked, platform::CompletionHandler<bool>(answer, [answer] { answer(false); }));
}

namespace {

// The script and its message handler must be registered under the same world name, or the script
// would not find the handler.
constexpr const char* frameMessageWorld = "kestrino-frame-messages";
// The script below spells this name out in its post function, so the two have to be changed
// together.
constexpr const char* frameMessageHandler = "kestrinoFrameMessage";
// In every sub-frame, out of the page's reach: a message from another window, which carries that
// window's user gesture to this frame's handlers (WebKitGTK 2.50).
constexpr const char* frameMessageScript = R"JS(
(() => {
  if (window === top) return;
  const post = () => window.webkit.messageHandlers.kestrinoFrameMessage.postMessage(true);
  window.addEventListener('message', post, true);
})();
)JS";

}  // namespace

// Sets up the script, its message handler and the signal that carries the messages. The script
// posts a bare true, so the delegate learns that some sub-frame got a message, but not which frame
// or what it said.
void WebKitPageServices::watchFrameMessages() {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        frameMessageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, frameMessageWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(content, frameMessageHandler,
                                                                frameMessageWorld);
    // The handler's name is the signal's detail, so messages for other handlers on the same
    // content manager do not arrive here.
    const std::string signal = std::string("script-message-received::") + frameMessageHandler;
    g_signal_connect(content, signal.c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer data) {
                         auto* self = static_cast<WebKitPageServices*>(data);
                         if (auto delegate = self->delegate_.lock()) {
                             delegate->frameReceivedMessage(self->owner_);
                         }
                     }),
                     this);
}

// Works like askForMedia, but the question carries no origin: the delegate gets just the view and
// the callbacks.
void WebKitPageServices::askForClipboard(WebKitPermissionRequest* request) {
    auto delegate = delegate_.lock();
    if (!delegate) {
        webkit_permission_request_deny(request);
        return;
    }
    // The engine waits for the answer as long as the request is alive.
    GObjectPtr<WebKitPermissionRequest> held = GObjectPtr<WebKitPermissionRequest>::retain(request);
    auto answer = [held](bool allowed) {
        if (allowed) {
            webkit_permission_request_allow(held.get());
        } else {
            webkit_permission_request_deny(held.get());
        }
    };
    delegate->decideClipboardRead(
        owner_, platform::CompletionHandler<bool>(answer, [answer] { answer(false); }));
}

gboolean WebKitPageServices::showNotification(WebKitWebView*, WebKitNotification* notification,
                                              gpointer data) {
    auto* self = static_cast<WebKitPageServices*>(data);
    const std::uint64_t id = webkit_notification_get_id(notification);
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    // An id that is already known is neither connected nor stored again; a second connection would
    // report one close twice. The delegate is still called below, so it gets the current title and
    // body.
    if (self->notifications_.find(id) == self->notifications_.end()) {
        g_signal_connect(notification, "closed", G_CALLBACK(notificationClosedByPage), self);
        self->notifications_.emplace(id, GObjectPtr<WebKitNotification>::retain(notification));
    }
    if (auto delegate = self->delegate_.lock()) {
        delegate->showNotification(
            self->owner_, platform::PageNotification{id, title ? title : "", body ? body : ""});
    }
    // Handled: the engine sends nothing to the desktop itself.
    return TRUE;
}

void WebKitPageServices::notificationClosedByPage(WebKitNotification* notification, gpointer data) {
    auto* self = static_cast<WebKitPageServices*>(data);
    const std::uint64_t id = webkit_notification_get_id(notification);
    // The object may live on elsewhere, and its "closed" must not call in here again.
    g_signal_handlers_disconnect_by_data(notification, self);
    // Keeps the notification alive until the handler returns.
    auto found = self->notifications_.find(id);
    GObjectPtr<WebKitNotification> held;
    // The entry is removed before the delegate is told, so a click passed in during that call
    // finds nothing. An unknown id is still reported as closed.
    if (found != self->notifications_.end()) {
        held = std::move(found->second);
        self->notifications_.erase(found);
    }
    if (auto delegate = self->delegate_.lock()) {
        delegate->notificationClosed(self->owner_, id);
    }
}

// Passes a desktop click back to the page. A click can arrive after the page closed the
// notification; its id is then gone from the map and nothing happens.
void WebKitPageServices::notificationClicked(std::uint64_t id) {
    const auto found = notifications_.find(id);
    if (found != notifications_.end()) {
        webkit_notification_clicked(found->second.get());
    }
}

void enableSpellChecking(WebKitWebContext* context) {
    std::vector<std::string> localeNames;
    // GLib gives the names in order of preference, with variants: a German locale can yield
    // de_DE.UTF-8, de_DE, de and C. Choosing among them is left to spellCheckingLanguages.
    for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
        localeNames.emplace_back(*name);
    }
    const std::vector<std::string> languages = spellCheckingLanguages(localeNames);
    // None: the spell checker is left alone (spellCheckingLanguages).
    if (languages.empty()) {
        return;
    }
    // Holds pointers into the strings of languages, which must stay unchanged until the engine has
    // been called.
    std::vector<const gchar*> list;
    for (const auto& language : languages) {
        list.push_back(language.c_str());
    }
    // WebKit reads up to a null entry: two languages make a list of three pointers.
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

void enableCalls(WebKitSettings* settings) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
}

}  // namespace kestrino::gtk
