/*
 * Follows one WebKit download through its signals and passes what happens to a weakly held
 * delegate. The host must already be owned by a shared_ptr when attach runs, because attach stores
 * a reference to the host inside itself and connects the handlers. The delegate is then asked for
 * a destination, and the first "finished" or "failed" sets ended_, reports one outcome if the
 * delegate still lives, and calls end, which gives that reference back. From then on a second
 * ending signal, a late destination answer or a cancel call finds ended_ set and does nothing.
 */
#include "gtk/WebKitDownloadHost.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <optional>

#include "downloads/TransferLength.h"

namespace kestrino::gtk {

WebKitDownloadHost::WebKitDownloadHost(WebKitDownload* download)
    : download_(GObjectPtr<WebKitDownload>::retain(download)) {
    // Kestrino's destination is a fresh hidden name, never an existing file.
    webkit_download_set_allow_overwrite(download_.get(), FALSE);
}

WebKitDownloadHost::~WebKitDownloadHost() {
    // The handlers carry this as a bare pointer and the download can outlive the host, so they
    // must be gone before the memory is.
    g_signal_handlers_disconnect_by_data(download_.get(), this);
}

void WebKitDownloadHost::attach() {
    keepAlive_ = shared_from_this();
    g_signal_connect(download_.get(), "decide-destination", G_CALLBACK(decideDestination), this);
    g_signal_connect(download_.get(), "finished", G_CALLBACK(finished), this);
    g_signal_connect(download_.get(), "failed", G_CALLBACK(failed), this);
}

// Has to be set before WebKit asks for a destination: with no live delegate decideDestination
// cancels the download.
void WebKitDownloadHost::setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) {
    delegate_ = std::move(delegate);
}

std::string WebKitDownloadHost::url() const {
    WebKitURIRequest* request = webkit_download_get_request(download_.get());
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

double WebKitDownloadHost::estimatedProgress() const {
    return webkit_download_get_estimated_progress(download_.get());
}

void WebKitDownloadHost::cancel() {
    // ended_ stays unset here: the cancellation comes back through failed, which reports it and
    // lets the host go.
    if (!ended_) {
        webkit_download_cancel(download_.get());
    }
}

gboolean WebKitDownloadHost::decideDestination(WebKitDownload*, const char* suggestedFilename,
                                               gpointer data) {
    // Holds the host for the whole call, even if the delegate drops its own reference meanwhile.
    auto self = static_cast<WebKitDownloadHost*>(data)->shared_from_this();
    auto delegate = self->delegate_.lock();
    if (!delegate) {
        webkit_download_cancel(self->download_.get());
        return TRUE;
    }
    std::optional<std::string> suggested;
    // A null name and an empty one both reach the delegate as no suggestion.
    if (suggestedFilename && *suggestedFilename) {
        suggested = suggestedFilename;
    }
    std::weak_ptr<WebKitDownloadHost> weakSelf = self;
    // The answer comes later, after the save dialog; WebKit waits for it.
    delegate->decideDestination(*self, suggested,
                                platform::CompletionHandler<std::optional<std::filesystem::path>>(
                                    [weakSelf](std::optional<std::filesystem::path> chosen) {
                                        auto host = weakSelf.lock();
                                        // The download may have ended while the question was open;
                                        // a path chosen after that is dropped.
                                        if (!host || host->ended_) {
                                            return;
                                        }
                                        if (!chosen) {
                                            webkit_download_cancel(host->download_.get());
                                            return;
                                        }
                                        // Stored as a member because removeEngineLeftovers needs
                                        // it after a failure to build the scratch file's name.
                                        host->destination_ = chosen->string();
                                        // A file system path: WebKitGTK 2.50 stalls on a file URI
                                        // here.
                                        webkit_download_set_destination(host->download_.get(),
                                                                        host->destination_.c_str());
                                    },
                                    [weakSelf] {
                                        if (auto host = weakSelf.lock(); host && !host->ended_) {
                                            webkit_download_cancel(host->download_.get());
                                        }
                                    }));
    return TRUE;
}

void WebKitDownloadHost::finished(WebKitDownload* download, gpointer data) {
    auto self = static_cast<WebKitDownloadHost*>(data)->shared_from_this();
    if (self->ended_) {
        return;
    }
    self->ended_ = true;
    auto delegate = self->delegate_.lock();
    WebKitURIResponse* response = webkit_download_get_response(download);
    // Stays 0 when there is no response to read a length from.
    const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
    SoupMessageHeaders* headers =
        response ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* coding =
        headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    const guint64 received = webkit_download_get_received_data_length(download);
    // With 1000 bytes announced, no coding and 400 received, the transfer counts as cut: the
    // scratch file goes and the delegate hears of a failure, although WebKit said "finished".
    if (!receivedWholeBody(announced, coding ? coding : "", received)) {
        self->removeEngineLeftovers();
        if (delegate) {
            // A transfer that ends without all the bytes it announced.
            delegate->downloadFailed(
                *self, platform::NavigationError{platform::NavigationFailure::failed});
        }
    } else if (delegate) {
        delegate->downloadFinished(*self);
    }
    self->end();
}

void WebKitDownloadHost::failed(WebKitDownload*, GError* error, gpointer data) {
    auto self = static_cast<WebKitDownloadHost*>(data)->shared_from_this();
    if (self->ended_) {
        return;
    }
    self->ended_ = true;
    self->removeEngineLeftovers();
    platform::NavigationError reported{platform::NavigationFailure::failed};
    // A null error matches nothing here and is reported as a plain failure.
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        reported.failure = platform::NavigationFailure::cancelled;
    }
    if (auto delegate = self->delegate_.lock()) {
        delegate->downloadFailed(*self, reported);
    }
    self->end();
}

void WebKitDownloadHost::removeEngineLeftovers() const {
    // After a cut or a failure WebKit's own file may be left behind next to the user's file
    // (WebKitGTK 2.50).
    if (!destination_.empty()) {
        // For the destination /tmp/a this removes /tmp/a.wkdownload and leaves /tmp/a alone. The
        // result is ignored, as the scratch file may not exist.
        g_unlink((destination_ + engineScratchSuffix).c_str());
    }
}

void WebKitDownloadHost::end() {
    // "finished" follows "failed": stay connected (and ignore it), but let go of ourselves once
    // the engine is done with this call.
    auto self = std::move(keepAlive_);
    // The reference travels to the main loop in a heap-allocated shared_ptr, since the callback
    // takes a bare pointer. The callback deletes it and removes its source, so it runs once; if no
    // one else holds the host, it is destroyed there.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer held) -> gboolean {
            delete static_cast<std::shared_ptr<WebKitDownloadHost>*>(held);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<WebKitDownloadHost>(std::move(self)), nullptr);
}

}  // namespace kestrino::gtk
