/*
 * Works out which frame started a navigation and which one it targets by matching addresses
 * against remembered events. noteClick and noteOwnLoad have to run before derive sees the same
 * address, because derive uses up the record it matches. It tries a reported click first, then an
 * own load, reload or history move, and last the Referer and the scheme. When the result has
 * decidedNow false, the action can be parked with defer and fetched again by address with
 * takeDeferred.
 */
#include "platform/gtk/NavigationFacts.h"

#include <libsoup/soup.h>

namespace kestrino::gtk {

namespace {

// Old entries belong to navigations the engine dropped; keep the lists short.
constexpr std::size_t keptEntries = 32;

// With no '#', find gives npos and substr returns the whole string; "page#top" becomes "page".
std::string withoutFragment(const std::string& url) {
    return url.substr(0, url.find('#'));
}

// GLib returns the scheme in lower case, so "HTTPS" matches too, and null when the address has
// none.
bool isWebAddress(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());
    return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

std::optional<std::string> referer(WebKitURIRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    if (!value || !*value) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

// link.href is the resolved absolute address, so takeClick can compare it with the request's
// address. The listeners run in the capture phase, before handlers on the link itself can stop the
// event.
const char* const clickReporterScript = R"JS(
(() => {
  const report = (event) => {
    const link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    window.webkit.messageHandlers.kestrinoClick.postMessage({
      href: link.href,
      download: link.hasAttribute('download'),
      target: link.target || '',
      top: window === window.top,
      frameUrl: location.href,
    });
  };
  document.addEventListener('click', report, true);
  document.addEventListener('auxclick', report, true);
})();
)JS";

void NavigationFacts::noteClick(Click click) {
    clicks_.push_back(std::move(click));
    while (clicks_.size() > keptEntries) {
        clicks_.pop_front();
    }
}

void NavigationFacts::noteOwnLoad(const std::string& url) {
    ownLoad_ = url;
}

// Takes the oldest click with this address and drops it together with all older ones, which were
// passed over: with A, B, C stored, taking B leaves only C. Without a match the list stays as it
// is.
std::optional<NavigationFacts::Click> NavigationFacts::takeClick(const std::string& url) {
    for (auto click = clicks_.begin(); click != clicks_.end(); ++click) {
        if (click->href == url) {
            Click found = std::move(*click);
            clicks_.erase(clicks_.begin(), click + 1);
            return found;
        }
    }
    return std::nullopt;
}

NavigationFacts::Derived NavigationFacts::derive(WebKitNavigationAction* action, bool newWindow,
                                                 const std::optional<std::string>& shownAddress) {
    Derived derived;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !*uri) {
        return derived;
    }
    const std::string url = uri;
    derived.action.requestURL = url;
    const auto main = platform::FrameInfo{shownAddress, true};

    if (auto click = takeClick(url)) {
        derived.action.sourceFrame = platform::FrameInfo{click->frameURL, click->top};
        derived.action.shouldPerformDownload = click->download;
        // A new window has no frame in this page to name, so targetFrame is left as constructed.
        if (newWindow) {
            return derived;
        }
        const bool toTop = click->target == "_top" || (click->target == "_parent" && !click->top);
        const bool ownFrame = click->target.empty() || click->target == "_self";
        // A named frame is some other sub-frame of the page.
        const bool targetIsMain = toTop || (ownFrame && click->top);
        derived.action.targetFrame = platform::FrameInfo{std::nullopt, targetIsMain};
        return derived;
    }

    const auto type = webkit_navigation_action_get_navigation_type(action);
    const bool redirect = webkit_navigation_action_is_redirect(action);
    // A redirect to the same address does not use up the note. It stays until a matching
    // navigation clears it or the next noteOwnLoad overwrites it.
    const bool ownLoad = ownLoad_ && *ownLoad_ == url && !redirect;
    if (ownLoad) {
        ownLoad_.reset();
    }
    if (ownLoad || type == WEBKIT_NAVIGATION_TYPE_RELOAD ||
        type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
        derived.action.sourceFrame = main;
        derived.action.targetFrame = main;
        return derived;
    }

    const auto source = referer(request);
    const bool fromShownPage =
        source && shownAddress && withoutFragment(*shownAddress) == withoutFragment(*source);
    derived.action.sourceFrame = platform::FrameInfo{source, fromShownPage};
    if (newWindow) {
        return derived;
    }
    if (isWebAddress(url)) {
        derived.decidedNow = false;
        return derived;
    }
    // A non-web address reached by script after a user gesture gets the main frame as both source
    // and target, replacing the Referer-based source set above.
    const bool gesture = webkit_navigation_action_is_user_gesture(action);
    derived.action.targetFrame = platform::FrameInfo{std::nullopt, gesture};
    if (gesture) {
        derived.action.sourceFrame = main;
    }
    return derived;
}

void NavigationFacts::defer(const platform::NavigationAction& action) {
    deferred_.push_back(action);
    while (deferred_.size() > keptEntries) {
        deferred_.pop_front();
    }
}

// Removes only the entry it returns, unlike takeClick, so two waiting navigations to one address
// are answered in the order they were deferred.
std::optional<platform::NavigationAction> NavigationFacts::takeDeferred(const std::string& url) {
    for (auto entry = deferred_.begin(); entry != deferred_.end(); ++entry) {
        if (entry->requestURL == url) {
            auto found = std::move(*entry);
            deferred_.erase(entry);
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace kestrino::gtk
