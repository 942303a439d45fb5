// The page's notifications, shown by the desktop, and its requests to capture camera, microphone
// or screen, and to read the clipboard.
#include <charconv>
#include <chrono>
#include <string>

#include "app/KestrinoApp.h"
#include "page/MediaPermissions.h"

namespace kestrino {

namespace {

constexpr std::string_view notificationPrefix = "page-";
// How long a click waits for the page to read itself shown: a window manager that keeps the focus
// elsewhere must not cost the click.
constexpr std::chrono::milliseconds notificationShownBound{1500};

std::string desktopID(std::uint64_t id) {
    return std::string(notificationPrefix) + std::to_string(id);
}

std::optional<std::uint64_t> pageID(const std::string& desktopID) {
    // A shorter id such as "pa" simply compares unequal, so the pointer past the prefix below
    // stays within the string.
    if (desktopID.compare(0, notificationPrefix.size(), notificationPrefix) != 0) {
        return std::nullopt;
    }
    const char* first = desktopID.data() + notificationPrefix.size();
    const char* last = desktopID.data() + desktopID.size();
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(first, last, id);
    // The whole rest must be one number: "page-" has no digits, "page-7x" stops before the end,
    // and a value beyond 64 bits sets the error.
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

void KestrinoApp::showNotification(platform::WebView&,
                                   const platform::PageNotification& notification) {
    // Sent whether the window is on screen or not: a closed window still receives messages.
    platform_.notifications.send(
        desktopID(notification.id),
        platform::DesktopNotification{notification.title, notification.body});
}

void KestrinoApp::notificationClosed(platform::WebView&, std::uint64_t id) {
    platform_.notifications.withdraw(desktopID(id));
}

void KestrinoApp::desktopNotificationActivated(const std::string& id) {
    const auto notification = pageID(id);
    if (!notification) {
        return;
    }
    // The window comes to the front first, and the click reaches the page only once the page
    // reads itself visible and focused, as when its window was only covered.
    showWindow();
    if (!webView) {
        return;
    }
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    const std::uint64_t clicked = *notification;
    webView->whenPageShown(notificationShownBound,
                           platform::CompletionHandler<>([weakSelf, clicked] {
                               if (auto self = weakSelf.lock(); self && self->webView) {
                                   self->webView->notificationClicked(clicked);
                               }
                           }));
}

void KestrinoApp::decideMediaAccess(platform::WebView&, const platform::MediaRequest& request,
                                    platform::CompletionHandler<bool> decision) {
    const auto verdict = MediaPermissions::judge(platform_.settings, request);
    if (verdict.answer || !window) {
        decision(verdict.answer.value_or(false));
        return;
    }
    auto shared = std::make_shared<platform::CompletionHandler<bool>>(std::move(decision));
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    const auto asked = verdict.ask;
    window->showAlert(MediaPermissions::question(asked),
                      [weakSelf, shared, asked](platform::AlertAnswer response) {
                          const bool allowed = response == platform::AlertAnswer::secondButton;
                          if (auto self = weakSelf.lock()) {
                              MediaPermissions::remember(self->platform_.settings, asked, allowed);
                          }
                          (*shared)(allowed);
                      });
}

void KestrinoApp::frameReceivedMessage(platform::WebView&) {
    clipboardReading.noteFrameMessage(platform_.mainQueue.monotonicNow());
}

void KestrinoApp::decideClipboardRead(platform::WebView&,
                                      platform::CompletionHandler<bool> decision) {
    const auto verdict =
        clipboardReading.judge(platform_.settings, webView ? webView->url() : std::nullopt,
                               platform_.mainQueue.monotonicNow());
    if (verdict.answer || !window) {
        decision(verdict.answer.value_or(false));
        return;
    }
    auto shared = std::make_shared<platform::CompletionHandler<bool>>(std::move(decision));
    std::weak_ptr<KestrinoApp> weakSelf = weak_from_this();
    window->showAlert(ClipboardReading::question(),
                      [weakSelf, shared](platform::AlertAnswer response) {
                          const bool allowed = response == platform::AlertAnswer::secondButton;
                          if (auto self = weakSelf.lock()) {
                              ClipboardReading::remember(self->platform_.settings, allowed);
                          }
                          (*shared)(allowed);
                      });
}

}  // namespace kestrino
