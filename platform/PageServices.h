#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/CompletionHandler.h"

namespace kestrino::platform {

class WebView;

// A notification the page made (the Notification API). The id is the engine's, unique for the run.
struct PageNotification {
    std::uint64_t id = 0;
    std::string title;
    std::string body;
};

// What the page asks to capture with getUserMedia or getDisplayMedia. The origin is that of the
// top-level document; the engine gives no other.
struct MediaRequest {
    bool camera = false;
    bool microphone = false;
    bool screen = false;
    std::optional<std::string> documentOrigin;
};

// The page's requests for desktop services beyond its own window.
class PageServicesDelegate {
public:
    virtual ~PageServicesDelegate() = default;
    virtual void showNotification(WebView& webView, const PageNotification& notification) = 0;
    // The page closed the notification, or replaced it with one of the same tag.
    virtual void notificationClosed(WebView& webView, std::uint64_t id) = 0;
    // True lets the page capture everything it asked for. The completion runs exactly once.
    virtual void decideMediaAccess(WebView& webView, const MediaRequest& request,
                                   CompletionHandler<bool> decision) = 0;
    // The page reads the clipboard's text or items from another program. The engine does not
    // say which frame asks. True lets it; the completion runs exactly once.
    virtual void decideClipboardRead(WebView& webView, CompletionHandler<bool> decision) = 0;
    // A sub-frame received a message from another window (the engine hands the sender's user
    // gesture on with it), reported ahead of anything the frame's handlers then ask for.
    virtual void frameReceivedMessage(WebView& webView) = 0;
    // The top document's navigator.setAppBadge or clearAppBadge, as its script words it
    // ("clear", "flag", "count:<n>"); frames cannot send it.
    virtual void appBadgeRequested(WebView& webView, const std::string& request) = 0;
    // The user dropped files from another program onto the page, or pasted a picture into one of
    // its text fields: true hands exactly those to the top document (the engine gives the page
    // none).
    virtual bool acceptsUserFiles(WebView& webView) = 0;
};

}  // namespace kestrino::platform
