/*
 * Carries out HTTPS GET requests on libsoup, collecting the answer in memory or writing it to a
 * new private file. Each transfer is one shared object that moves through asynchronous steps on
 * the main loop: send, check the answer, read chunk after chunk, finish. The pending step owns a
 * reference to it, so it lives as long as something is outstanding, while the caller's handle
 * holds a weak one and only cancels. Every outcome passes through one finishing step, which
 * reports to the completion and deletes a file that was not completed.
 */
#include "gtk/updater/SoupHttpFetcher.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "kestrino/BuildSettings.h"
#include "updater/UpdateDownloads.h"

namespace kestrino::gtk {

namespace {

using platform::FetchFailure;

// The stall limit is the session's socket timeout and starts over whenever data moves. The
// 60-second deadline covers a whole transfer and is used by fetch() alone, since a large download
// may rightly take longer.
constexpr guint stallTimeoutSeconds = 30;
constexpr guint smallTransferDeadlineSeconds = 60;
constexpr gsize chunkSize = 64 * 1024;

struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

// One transfer, from the request to the completion.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    // The partly written file. The descriptor is -1 once closed, while the path stays so that the
    // file can still be deleted.
    struct ToFile {
        std::string path;
        int descriptor = -1;
    };

    Operation(GObjectPtr<SoupSession> session, std::uint64_t maxBytes)
        : session_(std::move(session)),
          cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())),
          maxBytes_(maxBytes) {}
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Reached once nothing is pending any more; a file not handed over is never left behind.
    ~Operation() { discardFile(); }

    // Either this or toFile() must be called before the transfer begins, as finish() picks the
    // completion by which of them was set.
    void toMemory(std::function<void(platform::FetchResult)> completion) {
        fetched_ = std::move(completion);
    }
    void toFile(std::optional<ToFile> file,
                std::function<void(platform::DownloadResult)> completion) {
        file_ = std::move(file);
        downloaded_ = std::move(completion);
    }

    // Starts the request. A URL that doesn't parse or isn't https fails through the idle queue, so
    // the completion never runs before the caller has its handle.
    void begin(const std::string& url, bool withDeadline) {
        GError* error = nullptr;
        GUriPtr uri(g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error));
        GErrorPtr ownedError(error);
        if (!uri || g_strcmp0(g_uri_get_scheme(uri.get()), "https") != 0) {
            finishLater(FetchFailure::connection);
            return;
        }
        message_ = GObjectPtr<SoupMessage>::adopt(soup_message_new_from_uri("GET", uri.get()));
        if (withDeadline) {
            // The source owns its weak reference and frees it when it goes.
            auto watched = std::make_unique<std::weak_ptr<Operation>>(weak_from_this());
            // The timer holds a weak reference, so it cannot prolong the transfer. deleteWeak
            // frees that reference whether the timer fires or finish() removes it.
            deadline_ = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, smallTransferDeadlineSeconds,
                                                   &Operation::deadlinePassed, watched.release(),
                                                   &Operation::deleteWeak);
        }
        soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT,
                                cancellable_.get(), &Operation::sent, keepAlive());
    }

    // Only asks for the end: the pending call then fails with a cancelled error, and the
    // completion still runs from there.
    void cancel() { g_cancellable_cancel(cancellable_.get()); }

    void failLater(FetchFailure failure) { finishLater(failure); }

    static void deleteWeak(gpointer data) { delete static_cast<std::weak_ptr<Operation>*>(data); }

private:
    // The pending call's own reference; the callback takes it back.
    gpointer keepAlive() {
        // Puts a shared_ptr on the heap for a C callback's data. Each one must be matched by
        // exactly one takeBack(), or the transfer would leak or be freed twice.
        return std::make_unique<std::shared_ptr<Operation>>(shared_from_this()).release();
    }
    static std::shared_ptr<Operation> takeBack(gpointer data) {
        std::unique_ptr<std::shared_ptr<Operation>> held(
            static_cast<std::shared_ptr<Operation>*>(data));
        return std::move(*held);
    }

    static gboolean deadlinePassed(gpointer data) {
        if (auto self = static_cast<std::weak_ptr<Operation>*>(data)->lock()) {
            // Returning G_SOURCE_REMOVE drops the source, so the id is cleared to keep finish()
            // from removing it a second time. timedOut_ is set before cancelling so that
            // failureOf() can tell this from a cancellation by the caller.
            self->deadline_ = 0;
            self->timedOut_ = true;
            self->cancel();
        }
        return G_SOURCE_REMOVE;
    }

    // A deadline also ends as a cancelled error, but is reported as a connection failure.
    FetchFailure failureOf(const GError* error) const {
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && !timedOut_) {
            return FetchFailure::cancelled;
        }
        return FetchFailure::connection;
    }

    static void sent(GObject* source, GAsyncResult* result, gpointer data) {
        // From here the local reference keeps the transfer alive until the callback returns or a
        // new call takes its own.
        auto self = takeBack(data);
        GError* error = nullptr;
        auto stream = GObjectPtr<GInputStream>::adopt(
            soup_session_send_finish(SOUP_SESSION(source), result, &error));
        GErrorPtr ownedError(error);
        if (!stream) {
            self->finish(self->failureOf(error));
            return;
        }
        self->stream_ = std::move(stream);
        self->responded();
    }

    void responded() {
        SoupMessage* message = message_.get();
        // A redirect may have taken the request elsewhere: only a verified https answer counts.
        GUri* finalURI = soup_message_get_uri(message);
        if (!finalURI || g_strcmp0(g_uri_get_scheme(finalURI), "https") != 0 ||
            soup_message_get_tls_peer_certificate_errors(message) != 0) {
            finish(FetchFailure::connection);
            return;
        }
        if (!SOUP_STATUS_IS_SUCCESSFUL(soup_message_get_status(message))) {
            finish(FetchFailure::status);
            return;
        }
        SoupMessageHeaders* headers = soup_message_get_response_headers(message);
        // Refuses a too large body before reading any of it. An answer without a declared length
        // passes here and is held to the limit in take().
        if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
            static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) >
                maxBytes_) {
            finish(FetchFailure::tooLarge);
            return;
        }
        readNext();
    }

    // One read is pending at a time; read() asks for the next only after it has stored the last
    // chunk.
    void readNext() {
        g_input_stream_read_bytes_async(stream_.get(), chunkSize, G_PRIORITY_DEFAULT,
                                        cancellable_.get(), &Operation::read, keepAlive());
    }

    static void read(GObject* source, GAsyncResult* result, gpointer data) {
        auto self = takeBack(data);
        GError* error = nullptr;
        GBytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error));
        GErrorPtr ownedError(error);
        if (!bytes) {
            self->finish(self->failureOf(error));
            return;
        }
        gsize size = 0;
        const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        // An empty chunk means the end of the stream and therefore success; null bytes, handled
        // above, mean an error.
        const std::optional<FetchFailure> failure =
            size == 0 ? std::nullopt : self->take(chunk, size);
        if (failure) {
            self->finish(*failure);
        } else if (size == 0) {
            self->finish(std::nullopt);
        } else {
            self->readNext();
        }
    }

    std::optional<FetchFailure> take(const char* chunk, gsize size) {
        // Counted before storing, so the chunk that crosses the limit is never kept. With a limit
        // of 100000, a first chunk of 65536 is stored; a second of the same size makes 131072 and
        // gives tooLarge.
        received_ += size;
        if (received_ > maxBytes_) {
            return FetchFailure::tooLarge;
        }
        if (!file_) {
            body_.append(chunk, size);
            return std::nullopt;
        }
        while (size > 0) {
            // A write may take only part of the chunk: if 40000 of 65536 bytes go out, the loop
            // goes on with the other 25536. An interrupted write is retried, and other errors
            // count as storage failures.
            const ssize_t written = ::write(file_->descriptor, chunk, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return FetchFailure::storage;
            }
            chunk += written;
            size -= static_cast<gsize>(written);
        }
        return std::nullopt;
    }

    // False when the file's last bytes may not have reached the disk.
    bool closeFile() {
        if (!file_ || file_->descriptor < 0) {
            return true;
        }
        const bool closed = ::close(file_->descriptor) == 0;
        // Cleared even if closing failed, so the descriptor is never closed twice.
        file_->descriptor = -1;
        return closed;
    }

    // Closes and deletes the file, then forgets it, which makes a second call, such as the
    // destructor's, do nothing.
    void discardFile() {
        if (file_) {
            closeFile();
            g_unlink(file_->path.c_str());
            file_.reset();
        }
    }

    void finishLater(FetchFailure failure) {
        // The failure is kept in the object because the idle callback's data is already taken up
        // by the reference.
        failure_ = failure;
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto self = takeBack(data);
                self->finish(self->failure_);
                return G_SOURCE_REMOVE;
            },
            keepAlive(), nullptr);
    }

    // Success when failure is empty. Runs once: every pending call has ended by now.
    void finish(std::optional<FetchFailure> failure) {
        // Stops a deadline that has not fired, which also frees its weak reference.
        if (deadline_ != 0) {
            g_source_remove(deadline_);
            deadline_ = 0;
        }
        stream_ = {};
        if (file_) {
            // A download succeeds only if closing the file does too; a failed close turns it into
            // a storage failure and the file is deleted.
            if (!failure && !closeFile()) {
                failure = FetchFailure::storage;
            }
            if (failure) {
                discardFile();
                completeDownload(std::nullopt, *failure);
            } else {
                // The path is taken out and file_ reset before the completion runs, so the
                // destructor leaves the finished file alone; from then on it is the receiver's to
                // delete. The failure passed with it merely fills the parameter.
                std::string path = std::move(file_->path);
                file_.reset();
                completeDownload(std::move(path), FetchFailure::connection);
            }
            return;
        }
        // The completion is moved out before it is called, so it cannot run twice.
        if (auto completion = std::exchange(fetched_, nullptr)) {
            platform::FetchResult result;
            if (failure) {
                result.failure = *failure;
            } else {
                result.body = std::move(body_);
            }
            completion(std::move(result));
        }
        if (downloaded_) {
            // A download without a file: it could not be made.
            completeDownload(std::nullopt, failure.value_or(FetchFailure::storage));
        }
    }

    void completeDownload(std::optional<std::string> path, FetchFailure failure) {
        if (auto completion = std::exchange(downloaded_, nullptr)) {
            completion(platform::DownloadResult{std::move(path), failure});
        }
    }

    GObjectPtr<SoupSession> session_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<SoupMessage> message_;
    GObjectPtr<GInputStream> stream_;
    std::uint64_t maxBytes_;
    std::uint64_t received_ = 0;
    std::string body_;
    std::optional<ToFile> file_;
    std::function<void(platform::FetchResult)> fetched_;
    std::function<void(platform::DownloadResult)> downloaded_;
    guint deadline_ = 0;
    bool timedOut_ = false;
    FetchFailure failure_ = FetchFailure::connection;
};

// The caller's handle: it cancels, and does not keep the transfer alive.
class CancellingTransfer final : public platform::HttpFetcher::Transfer {
public:
    explicit CancellingTransfer(std::weak_ptr<Operation> operation)
        : operation_(std::move(operation)) {}
    // Dropping the handle cancels a transfer still under way; once the transfer has gone, the weak
    // reference yields nothing.
    ~CancellingTransfer() override {
        if (auto operation = operation_.lock()) {
            operation->cancel();
        }
    }

private:
    std::weak_ptr<Operation> operation_;
};

}  // namespace

SoupHttpFetcher::SoupHttpFetcher(std::string downloadDirectory)
    : downloadDirectory_(std::move(downloadDirectory)) {
    // A build without a version sends "Kestrino/0 (updater)".
    const std::string userAgent =
        "Kestrino/" + std::string(build::version.value_or("0")) + " (updater)";
    // The session is shared by all of this fetcher's transfers, each holding its own reference.
    session_ = GObjectPtr<SoupSession>::adopt(soup_session_new_with_options(
        "timeout", stallTimeoutSeconds, "user-agent", userAgent.c_str(), nullptr));
}

std::unique_ptr<platform::HttpFetcher::Transfer> SoupHttpFetcher::fetch(
    const std::string& url, std::size_t maxBytes,
    std::function<void(platform::FetchResult)> completion) {
    // The local reference ends with this function; after that the pending call alone keeps the
    // transfer alive.
    auto operation = std::make_shared<Operation>(session_, maxBytes);
    operation->toMemory(std::move(completion));
    operation->begin(url, true);
    return std::make_unique<CancellingTransfer>(operation);
}

std::unique_ptr<platform::HttpFetcher::Transfer> SoupHttpFetcher::download(
    const std::string& url, std::uint64_t maxBytes, const std::string& fileName,
    std::function<void(platform::DownloadResult)> completion) {
    auto operation = std::make_shared<Operation>(session_, maxBytes);
    // A fresh name per download, private to the user; the name keeps its type's extension.
    std::string path =
        downloadDirectory_ + G_DIR_SEPARATOR_S + update::downloadNameTemplate(fileName);
    int descriptor = -1;
    if (g_mkdir_with_parents(downloadDirectory_.c_str(), 0700) == 0) {
        // Fills in the template within path itself, so path holds the real file name afterwards
        // and must not be moved before this. Mode 0600 limits the file to the user, and O_CLOEXEC
        // keeps the descriptor from programs launched meanwhile.
        descriptor = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0600);
    }
    if (descriptor < 0) {
        // No folder or no file: the failure still arrives later through the completion, as with
        // other errors, and the caller gets a handle as usual.
        operation->toFile(std::nullopt, std::move(completion));
        operation->failLater(FetchFailure::storage);
        return std::make_unique<CancellingTransfer>(operation);
    }
    // The transfer owns the file from here, so a URL refused by begin() also gets its empty file
    // deleted.
    operation->toFile(Operation::ToFile{std::move(path), descriptor}, std::move(completion));
    operation->begin(url, false);
    return std::make_unique<CancellingTransfer>(operation);
}

}  // namespace kestrino::gtk
