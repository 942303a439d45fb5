#include "gtk/GtkAuthenticationSessions.h"

#include <gio/gio.h>

#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

class GtkAuthenticationSessions::Session final : public platform::AuthenticationSession {
public:
    Session(GtkAuthenticationSessions& owner, std::uint64_t id, std::string url)
        : owner_(owner), id_(id), url_(std::move(url)) {}
    ~Session() override { cancel(); }

    bool start() override {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(url_.c_str(), nullptr, &error)) {
            GErrorPtr owned(error);
            cancel();
            return false;
        }
        return true;
    }

    // The browser tab cannot be closed from here; the session only stops listening.
    void cancel() override { owner_.end(id_); }

private:
    GtkAuthenticationSessions& owner_;  // lives for the whole run
    std::uint64_t id_;
    std::string url_;
};

std::unique_ptr<platform::AuthenticationSession> GtkAuthenticationSessions::makeSession(
    const std::string& url, const std::string& callbackScheme, Completion completion) {
    // A newer session replaces the one before; the controller cancels that one itself.
    const std::uint64_t id = nextID_++;
    running_ = Running{id, callbackScheme, std::move(completion)};
    return std::make_unique<Session>(*this, id, url);
}

void GtkAuthenticationSessions::deliver(const std::string& address) {
    if (!running_) {
        return;
    }
    // GLib answers the scheme lower-cased, as an interned string.
    const char* scheme = g_uri_peek_scheme(address.c_str());
    if (!scheme || running_->callbackScheme != scheme) {
        return;
    }
    // At most once: the session ends with its first callback.
    auto completion = std::move(running_->completion);
    running_.reset();
    completion(address);
}

void GtkAuthenticationSessions::end(std::uint64_t id) {
    if (running_ && running_->id == id) {
        running_.reset();
    }
}

}  // namespace kestrino::gtk
