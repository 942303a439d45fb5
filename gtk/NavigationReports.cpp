/*
 * Gathers what is known about a navigation from two sources. A script in the page posts messages
 * about navigations, link clicks and user activations, and readNavigationReport() turns each into
 * a typed report or drops it. engineNavigation() describes the same kind of event as WebKit's own
 * navigation action presents it. The script's navigation messages depend on the Navigation API,
 * which enableNavigationEvents() switches on in the settings; its click and activation messages
 * work without it.
 */
#include "gtk/NavigationReports.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

// The kind and property names posted here must match those read in readNavigationReport(). Events
// dispatched by page script are skipped through isTrusted, and same-document moves are left out.
// The listeners on window use the capture phase, so they run before handlers on the elements. A
// click is reported only if its link aims at the top frame, with the base element's target used
// when the link has none. For example, a _parent link counts in a frame directly below the top but
// not in one nested deeper, where _top still does.
const char* const navigationReporterScript = R"JS(
(() => {
  const post = (message) => window.webkit.messageHandlers.kestrinoNavigation.postMessage(message);
  const top = window === window.top;
  if (window.navigation) {
    navigation.addEventListener('navigate', (event) => {
      if (!event.isTrusted || event.destination.sameDocument) return;
      if (top) {
        post({kind: 'navigate', url: event.destination.url, userInitiated: event.userInitiated,
              download: event.downloadRequest !== null});
      } else if (event.downloadRequest !== null) {
        post({kind: 'download', url: event.destination.url, frameUrl: location.href});
      } else {
        post({kind: 'frame-navigate', url: event.destination.url, frameUrl: location.href});
      }
    });
  }
  const aimedAtTop = (link) => {
    const base = document.querySelector('base[target]');
    const target = (link.target || (base ? base.target : '')).toLowerCase();
    if (top) return target === '' || target === '_self' || target === '_top' || target === '_parent';
    return target === '_top' || (target === '_parent' && window.parent === window.top);
  };
  const report = (event) => {
    if (!event.isTrusted || !(event.target instanceof Element)) return;
    const link = event.target.closest('a[href], area[href]');
    if (!link || !aimedAtTop(link)) return;
    post({kind: 'click', url: link.href, download: link.hasAttribute('download'), top,
          frameUrl: location.href});
  };
  window.addEventListener('click', report, true);
  window.addEventListener('auxclick', report, true);
  // The user's activations, as the web platform counts them: a pointer pressed, or a key other
  // than Escape and the modifiers.
  const modifiers = new Set(['Alt', 'AltGraph', 'Control', 'Meta', 'Shift', 'CapsLock', 'Escape']);
  const activated = (event) => {
    if (!event.isTrusted) return;
    if (event.type === 'keydown' && (event.repeat || modifiers.has(event.key))) return;
    post({kind: 'activation', top, frameUrl: location.href});
  };
  window.addEventListener('pointerdown', activated, true);
  window.addEventListener('keydown', activated, true);
})();
)JS";

namespace {

// A missing property reads as undefined, which is not a string, so absent and wrongly typed values
// both give an empty string. Numbers and objects are not converted.
std::string stringProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value =
        GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) {
        return std::string();
    }
    GCharPtr text(jsc_value_to_string(value.get()));
    return text ? std::string(text.get()) : std::string();
}

bool booleanProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value =
        GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    // Only a real boolean true counts: the string "true" or the number 1 gives false.
    return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

std::optional<std::string> header(WebKitURIRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    // An absent header and an empty one are treated alike, so a returned value is never empty.
    if (!value || !*value) {
        return std::nullopt;
    }
    return std::string(value);
}

// WebKit's feature list is a reference-counted boxed type and not a GObject, so it needs its own
// release function.
struct FeatureListDeleter {
    void operator()(WebKitFeatureList* list) const { webkit_feature_list_unref(list); }
};
using FeatureListPtr = std::unique_ptr<WebKitFeatureList, FeatureListDeleter>;

platform::EngineNavigation::Type typeOf(WebKitNavigationType type) {
    using Type = platform::EngineNavigation::Type;
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return Type::linkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return Type::formSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return Type::backForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return Type::reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return Type::formResubmitted;
        case WEBKIT_NAVIGATION_TYPE_OTHER:
            // Leaves the switch for the common return below, which also covers values that a newer
            // WebKit may add.
            break;
    }
    return Type::other;
}

}  // namespace

std::optional<platform::NavigationReport> readNavigationReport(JSCValue* message) {
    // The message comes from the web process, so its shape is checked before any property is read.
    if (!message || !jsc_value_is_object(message)) {
        return std::nullopt;
    }
    const std::string kind = stringProperty(message, "kind");
    // Handled before the address check, because an activation message carries no url and would be
    // dropped there.
    if (kind == "activation") {
        return platform::ActivationReport{booleanProperty(message, "top"),
                                          stringProperty(message, "frameUrl")};
    }
    std::string url = stringProperty(message, "url");
    // The remaining kinds are about a destination and mean nothing without one.
    if (url.empty()) {
        return std::nullopt;
    }
    if (kind == "navigate") {
        return platform::NavigateReport{std::move(url), booleanProperty(message, "userInitiated"),
                                        booleanProperty(message, "download")};
    }
    // The top flag tells a click in the top frame from one in a subframe whose link aims at the
    // top; frameUrl is the address of the document where it happened.
    if (kind == "click") {
        return platform::TopLinkClickReport{std::move(url), booleanProperty(message, "download"),
                                            stringProperty(message, "frameUrl"),
                                            booleanProperty(message, "top")};
    }
    if (kind == "download") {
        return platform::FrameDownloadReport{std::move(url), stringProperty(message, "frameUrl")};
    }
    if (kind == "frame-navigate") {
        return platform::FrameNavigateReport{std::move(url), stringProperty(message, "frameUrl")};
    }
    // An unknown or missing kind yields no report.
    return std::nullopt;
}

// Copies the action's details into a plain value that does not depend on the action's lifetime.
// Whether a new window is asked for comes from the caller. Without a request, the address and both
// header fields keep their defaults.
platform::EngineNavigation engineNavigation(WebKitNavigationAction* action, bool newWindow) {
    platform::EngineNavigation navigation;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // The string belongs to the request and may be null, and a std::string must not be assigned
    // from null.
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri) {
        navigation.url = uri;
    }
    navigation.type = typeOf(webkit_navigation_action_get_navigation_type(action));
    navigation.userGesture = webkit_navigation_action_is_user_gesture(action);
    navigation.redirect = webkit_navigation_action_is_redirect(action);
    navigation.newWindow = newWindow;
    if (request) {
        // The engine sets the fetch metadata of redirects and history moves before it asks
        // (WebKitGTK 2.50); a page cannot set these headers.
        navigation.fetchDestination = header(request, "Sec-Fetch-Dest");
        navigation.referrer = header(request, "Referer");
    }
    return navigation;
}

// Looks the feature up by its identifier in WebKit's list of all features. If this WebKit does not
// list it, the settings stay as they are; where window.navigation is then missing, the script
// skips its navigate listener.
void enableNavigationEvents(WebKitSettings* settings) {
    const FeatureListPtr features(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        // Borrowed from the list, which features keeps alive until the function returns.
        WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
        if (g_str_equal(webkit_feature_get_identifier(feature), "NavigationAPI")) {
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
            return;
        }
    }
}

}  // namespace kestrino::gtk
