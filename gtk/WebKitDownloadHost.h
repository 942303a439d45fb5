#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "gtk/GObjectPtr.h"
#include "platform/Download.h"

namespace kestrino::gtk {

// One WebKitGTK download, reported in the platform's terms (engine behaviour seen on 2.50):
// - WebKit emits "finished" after every "failed"; only the first ending is reported.
// - WebKit reports a transfer the server cut short as finished (2.54 fails a chunked body cut
//   between chunks); a download that received less
//   than the response announced is reported as failed, so a partial file is never committed.
//   Under a content coding the announced length is of the encoded bytes and is not compared;
//   the decoder fails a cut stream itself.
// - WebKit's cancellation error is reported as the cancelled code.
// - The destination is always a fresh name: WebKit deletes an existing file it is given.
// - Nothing listens to "received-data" or "notify::estimated-progress": the engine emits the first
//   for every 8 KiB block it writes (131072 times a GiB) and the second up to 60 times a second,
//   and the controller needs only the ending; it reads the progress when it wants it.
class WebKitDownloadHost final : public platform::Download,
                                 public std::enable_shared_from_this<WebKitDownloadHost> {
public:
    // WebKit writes into the destination with this appended and renames it on success.
    static constexpr const char* engineScratchSuffix = ".wkdownload";

    explicit WebKitDownloadHost(WebKitDownload* download);
    ~WebKitDownloadHost() override;

    // Starts following the engine's signals; the host keeps itself alive until the download ends.
    void attach();

    void setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) override;
    void cancel() override;
    std::string url() const override;
    double estimatedProgress() const override;

private:
    static gboolean decideDestination(WebKitDownload* download, const char* suggestedFilename,
                                      gpointer self);
    static void finished(WebKitDownload* download, gpointer self);
    static void failed(WebKitDownload* download, GError* error, gpointer self);
    void end();
    void removeEngineLeftovers() const;

    GObjectPtr<WebKitDownload> download_;
    std::weak_ptr<platform::DownloadDelegate> delegate_;
    std::shared_ptr<WebKitDownloadHost> keepAlive_;
    std::string destination_;
    bool ended_ = false;
};

}  // namespace kestrino::gtk
