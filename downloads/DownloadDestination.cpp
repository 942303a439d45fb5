/*
 * Gives a download a randomly named hidden file beside its final location, then either renames it
 * into place or removes it. The name's prefix and suffix are shared by the constructor and
 * isTemporaryName, so both must change together for drawn names to be recognised.
 */
#include "downloads/DownloadDestination.h"

#include <system_error>

#include "support/RandomUUID.h"

namespace kestrino {

namespace {

constexpr std::string_view temporaryPrefix = ".kestrino-";
constexpr std::string_view temporarySuffix = ".download";

bool isUpperCaseUUID(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

DownloadDestination::DownloadDestination(std::filesystem::path finalLocation)
    : final_(std::move(finalLocation)) {
    // Assigned in the body because temporary_ is declared before final_: an initialiser for it
    // would run first and read final_ unconstructed. Sharing the folder lets the rename work
    // without copying data.
    temporary_ = final_.parent_path() /
                 (std::string(temporaryPrefix) + randomUUIDString() + std::string(temporarySuffix));
}

bool DownloadDestination::isTemporaryName(std::string_view name) {
    if (!name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix) ||
        name.size() < temporaryPrefix.size() + temporarySuffix.size()) {
        return false;
    }
    // The size check above ensures both removals fit. A full name has 10 + 36 + 9 = 55 characters,
    // leaving 36 for the UUID test.
    name.remove_prefix(temporaryPrefix.size());
    name.remove_suffix(temporarySuffix.size());
    return isUpperCaseUUID(name);
}

bool DownloadDestination::moveIntoPlace() const {
    std::error_code error;
    // rename(2) replaces an existing file atomically and moves onto a free name alike; a missing
    // temporary file fails here instead of leaving an empty file behind.
    std::filesystem::rename(temporary_, final_, error);
    return !error;
}

void DownloadDestination::discard() const noexcept {
    std::error_code ignored;
    // The error_code overload reports failures without throwing, and a file already moved or
    // missing is no error.
    std::filesystem::remove(temporary_, ignored);
}

}  // namespace kestrino
