#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrino::platform {

// Why a transfer ended without its data.
enum class FetchFailure {
    connection,  // no answer, a certificate that does not verify, a timeout, or not https
    status,      // the server answered with a status other than 2xx
    tooLarge,    // more bytes than the caller allows
    storage,     // the download could not be written to disk
    cancelled,   // the caller dropped the transfer
};

struct FetchResult {
    std::optional<std::string> body;  // the whole body, on success
    FetchFailure failure = FetchFailure::connection;
};

struct DownloadResult {
    std::optional<std::string> path;  // the downloaded file, on success
    FetchFailure failure = FetchFailure::connection;
};

// HTTPS transfers for the updater, asynchronous on the main thread. Only https addresses are
// fetched, with the server's certificate checked against the system's trust store. Each
// completion runs exactly once, never before the call that started the transfer has returned.
class HttpFetcher {
public:
    // Dropping it cancels the transfer; the completion then reports `cancelled`.
    class Transfer {
    public:
        virtual ~Transfer() = default;
    };

    virtual ~HttpFetcher() = default;

    // The whole body, if it is at most maxBytes long.
    virtual std::unique_ptr<Transfer> fetch(const std::string& url, std::size_t maxBytes,
                                            std::function<void(FetchResult)> completion) = 0;
    // Writes the body, if it is at most maxBytes long, to a new private file of the updater's in
    // the user cache directory whose name ends with fileName. A failed or cancelled download
    // leaves no file behind.
    virtual std::unique_ptr<Transfer> download(const std::string& url, std::uint64_t maxBytes,
                                               const std::string& fileName,
                                               std::function<void(DownloadResult)> completion) = 0;
};

}  // namespace kestrino::platform
