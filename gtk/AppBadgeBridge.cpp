/*
 * Gives the page setAppBadge and clearAppBadge and carries each call to the delegate as a short
 * string. A call goes from the page function through a DOM event to the listener in the isolated
 * world, which posts it to the native handler, and received passes it on. The string is 'flag' for
 * a call without a value, 'count:' and a whole number, or 'clear'. For example, setAppBadge(3.7)
 * sends 'count:3', null converts to 0 and sends 'count:0', and -1 rejects the promise and sends
 * nothing.
 */
#include "gtk/AppBadgeBridge.h"

#include <string>

#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

namespace {

constexpr const char* bridgeWorld = "kestrino-badge";
// The same name is written out in bridgeScript and forms the signal's detail below, so all of them
// must change together.
constexpr const char* bridgeHandler = "kestrinoAppBadge";

// The page's own world: the Badging API's functions, their argument checked as its
// [EnforceRange] unsigned long long is. The event's detail is a string, which crosses worlds.
constexpr const char* pageScript = R"JS(
(() => {
  if ('setAppBadge' in Navigator.prototype) return;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const send = (request) => {
    dispatch.call(document, new CustomEvent('kestrino-app-badge', {detail: request}));
  };
  const define = (name, body) => Object.defineProperty(Navigator.prototype, name, {
    value: {[name](...args) { return body(...args); }}[name],
    writable: true, configurable: true, enumerable: true});
  define('setAppBadge', (contents) => {
    if (contents === undefined) {
      send('flag');
      return Promise.resolve();
    }
    const number = Number(contents);
    if (!Number.isFinite(number) || number < 0 || number > Number.MAX_SAFE_INTEGER) {
      return Promise.reject(new TypeError('The badge value is out of range.'));
    }
    send('count:' + Math.trunc(number));
    return Promise.resolve();
  });
  define('clearAppBadge', () => {
    send('clear');
    return Promise.resolve();
  });
})();
)JS";

// The event name must match the one that pageScript dispatches.
constexpr const char* bridgeScript = R"JS(
document.addEventListener('kestrino-app-badge', (event) => {
  if (typeof event.detail === 'string') {
    window.webkit.messageHandlers.kestrinoAppBadge.postMessage(event.detail);
  }
});
)JS";

// A null world puts the script in the page's own world. The two null lists at the end mean no
// restriction by address.
void addScript(WebKitUserContentManager* content, const char* source, const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The manager holds its own reference by now, so only the one from creation is dropped.
    webkit_user_script_unref(script);
}

}  // namespace

AppBadgeBridge::AppBadgeBridge(WebKitUserContentManager* content, platform::WebView& owner)
    : content_(content), owner_(owner) {
    // Runs at document start, so the functions exist before the page's own scripts look for them.
    // If the engine already has setAppBadge, the script leaves it alone and sends nothing.
    addScript(content_, pageScript, nullptr);
    addScript(content_, bridgeScript, bridgeWorld);
    webkit_user_content_manager_register_script_message_handler(content_, bridgeHandler,
                                                                bridgeWorld);
    // The detail after '::' limits the callback to messages of this handler.
    const std::string signal = std::string("script-message-received::") + bridgeHandler;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(received), this);
}

AppBadgeBridge::~AppBadgeBridge() {
    // Matches both the function and this object, so other handlers on the manager stay connected.
    g_signal_handlers_disconnect_by_func(content_, reinterpret_cast<gpointer>(received), this);
}

void AppBadgeBridge::received(WebKitUserContentManager*, JSCValue* message, gpointer data) {
    auto* self = static_cast<AppBadgeBridge*>(data);
    if (!jsc_value_is_string(message)) {
        return;
    }
    GCharPtr text(jsc_value_to_string(message));
    // With no delegate the request is dropped, and the page cannot tell, since its promise does
    // not wait for an answer.
    if (auto delegate = self->delegate_.lock(); delegate && text) {
        delegate->appBadgeRequested(self->owner_, text.get());
    }
}

}  // namespace kestrino::gtk
