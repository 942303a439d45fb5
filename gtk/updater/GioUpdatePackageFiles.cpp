/*
 * Gives the updater its file operations: reading a download into memory under a size limit,
 * deleting it, handing it to the desktop's package installer and clearing out old downloads.
 * Failures come back as an empty optional or false, not as error details.
 */
#include "gtk/updater/GioUpdatePackageFiles.h"

#include <gdk/gdk.h>
#include <gio/gio.h>
#include <glib/gstdio.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "gtk/GObjectPtr.h"
#include "updater/UpdateDownloads.h"

namespace kestrino::gtk {

namespace {

constexpr const char* debianPackageType = "application/vnd.debian.binary-package";

}  // namespace

std::optional<std::vector<unsigned char>> GioUpdatePackageFiles::read(const std::string& path,
                                                                      std::uint64_t maxBytes) {
    std::error_code error;
    // The size is checked before anything is allocated: with maxBytes 100, a file of 100 bytes is
    // read and one of 101 is refused.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxBytes) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // The file must still have exactly the measured size. A shorter one fails the read, and a
    // longer one still has a byte to peek at; both give nullopt. An empty file gives an empty
    // vector.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        file.peek() != std::ifstream::traits_type::eof()) {
        return std::nullopt;
    }
    return bytes;
}

void GioUpdatePackageFiles::remove(const std::string& path) {
    // The result is ignored, so a file already gone is no error.
    g_unlink(path.c_str());
}

bool GioUpdatePackageFiles::openWithInstaller(const std::string& path) {
    // The handler of Debian packages, whatever the file's name would map to.
    auto installer =
        GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_type(debianPackageType, FALSE));
    if (!installer) {
        return false;
    }
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    // Without a display the launch goes ahead with no context.
    GdkDisplay* display = gdk_display_get_default();
    auto context =
        display
            ? GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display))
            : GObjectPtr<GdkAppLaunchContext>();
    // A list of one, on the stack: GIO only reads it.
    GList files{file.get(), nullptr, nullptr};
    GError* error = nullptr;
    const bool launched = g_app_info_launch(
        installer.get(), &files, context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr, &error);
    GErrorPtr ownedError(error);
    // True means that the installer was launched, not that the package was installed.
    return launched;
}

void GioUpdatePackageFiles::removeEarlierDownloads() {
    update::removeEarlierDownloads(userCache_, ::geteuid(), std::chrono::system_clock::now());
}

}  // namespace kestrino::gtk
