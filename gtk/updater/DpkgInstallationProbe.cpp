#include "gtk/updater/DpkgInstallationProbe.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "gtk/GObjectPtr.h"
#include "gtk/updater/UpdateKey.h"

namespace kestrino::gtk {

namespace {

// The package is named as the program; dpkg keeps the files of each in <name>.list (with an
// architecture qualifier only for packages of several architectures, which this is not).
constexpr const char* packagedDirectory = "/usr/bin";
constexpr const char* dpkgInfoDirectory = "/var/lib/dpkg/info";

// Whether dpkg's file list (one path a line) holds program.
bool listsFile(const std::string& fileList, const std::string& program) {
    for (std::size_t start = 0; start < fileList.size();) {
        const auto end = std::min(fileList.find('\n', start), fileList.size());
        if (fileList.compare(start, end - start, program) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

platform::Installation DpkgInstallationProbe::installation() {
    if (g_getenv("FLATPAK_ID") != nullptr) {
        return platform::Installation::flatpak;
    }
    if (!updatesNeedOwningPackage()) {
        return platform::Installation::debianPackage;
    }
    std::error_code error;
    const auto program = std::filesystem::canonical("/proc/self/exe", error);
    if (error || program.parent_path() != packagedDirectory) {
        return platform::Installation::unpackaged;
    }
    const auto list =
        (std::filesystem::path(dpkgInfoDirectory) / (program.filename().string() + ".list"))
            .string();
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(list.c_str(), &contents, &length, nullptr)) {
        return platform::Installation::unpackaged;
    }
    GCharPtr owned(contents);
    return listsFile(std::string(contents, length), program.string())
               ? platform::Installation::debianPackage
               : platform::Installation::unpackaged;
}

}  // namespace kestrino::gtk
