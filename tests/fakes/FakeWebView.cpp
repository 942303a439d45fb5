/*
 * Implements the progress notifications of the fake web view. Connecting files the handler in a
 * shared map under a fresh id, and destroying the returned connection erases that id again.
 */
#include "fakes/FakeWebView.h"

namespace kestrino::testing {

class FakeNotifyConnection final : public platform::NotifyConnection {
public:
    FakeNotifyConnection(std::weak_ptr<std::map<int, platform::WebView::ProgressHandler>> handlers,
                         int id)
        : handlers_(std::move(handlers)), id_(id) {}
    ~FakeNotifyConnection() override {
        // The connection may outlive the web view; the lock then fails and there is nothing left
        // to erase.
        if (auto handlers = handlers_.lock()) {
            handlers->erase(id_);
        }
    }

private:
    std::weak_ptr<std::map<int, platform::WebView::ProgressHandler>> handlers_;
    int id_;
};

std::unique_ptr<platform::NotifyConnection> FakeWebView::connectEstimatedLoadProgressNotify(
    ProgressHandler handler) {
    journal_.record("webView.connectEstimatedLoadProgressNotify");
    const int id = nextHandler_++;
    handlers_->emplace(id, std::move(handler));
    return std::make_unique<FakeNotifyConnection>(handlers_, id);
}

void FakeWebView::reportProgress(double value) {
    progress = value;
    // Copied first: a handler may end its own connection.
    auto handlers = *handlers_;
    // A handler whose connection ends earlier in this same round still runs, because the loop
    // walks the copy.
    for (auto& [id, handler] : handlers) {
        handler();
    }
}

std::size_t FakeWebView::liveConnections() const {
    return handlers_->size();
}

}  // namespace kestrino::testing
