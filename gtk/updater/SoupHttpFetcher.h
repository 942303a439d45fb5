#pragma once

#include <libsoup/soup.h>

#include <string>

#include "gtk/GObjectPtr.h"
#include "platform/HttpFetcher.h"

namespace kestrino::gtk {

// The updater's transfers on libsoup 3, asynchronous on the GLib main loop. Certificates are
// checked against the system's trust store (libsoup refuses a connection whose certificate does
// not verify unless someone accepts it, and nobody here does), an address or a redirect that is
// not https fails, bodies stop at their limit, and a transfer that stalls for 30 seconds, or a
// small one that takes more than a minute in all, fails.
//
// A transfer in flight is kept alive by its pending GIO call, never by the caller; dropping the
// caller's handle only cancels it, so its completion still runs, once, with `cancelled`.
class SoupHttpFetcher final : public platform::HttpFetcher {
public:
    // Downloads go into downloadDirectory, which is made (private to the user) when needed.
    explicit SoupHttpFetcher(std::string downloadDirectory);

    std::unique_ptr<Transfer> fetch(const std::string& url, std::size_t maxBytes,
                                    std::function<void(platform::FetchResult)> completion) override;
    std::unique_ptr<Transfer> download(
        const std::string& url, std::uint64_t maxBytes, const std::string& fileName,
        std::function<void(platform::DownloadResult)> completion) override;

private:
    std::string downloadDirectory_;
    GObjectPtr<SoupSession> session_;
};

}  // namespace kestrino::gtk
