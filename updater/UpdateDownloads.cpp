/*
 * Names the files that package downloads are written to, sets how long a download may take, and
 * clears out old downloads. downloadNameTemplate and isDownloadName describe the same name shape
 * from two sides, and removeEarlierDownloads deletes only what has that shape. The clean-up walks
 * down from the user's cache one folder at a time and works on open descriptors, giving up
 * silently when a step fails.
 */
#include "updater/UpdateDownloads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

#include "updater/UpdateFeed.h"

namespace kestrino::update {

namespace {

constexpr std::array<const char*, 2> folderBelowCache{"kestrino", "updates"};
constexpr std::string_view randomPart = "XXXXXX";

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Owns a descriptor.
class Descriptor {
public:
    // Takes ownership; a negative value means there is nothing to close. Copying is disabled
    // because two owners would close the same number twice.
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The folder `name` inside `parent`, if the owner owns it; never reached through a link.
int openOwnFolder(int parent, const char* name, uid_t owner) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status{};
    // The checks look at the folder that was opened, not at its name again, so a later swap of the
    // name cannot change the answer. On success the caller must close the result.
    if (folder < 0 || ::fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != owner) {
        if (folder >= 0) {
            ::close(folder);
        }
        return -1;
    }
    return folder;
}

std::chrono::system_clock::time_point modified(const struct stat& status) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

}  // namespace

std::chrono::seconds downloadDeadline(std::uint64_t packageBytes) {
    // Rounds up, so a last partial second's worth of bytes gets a whole second; an empty package
    // gets just the base time.
    const std::uint64_t seconds =
        (packageBytes + slowestDownloadBytesPerSecond - 1) / slowestDownloadBytesPerSecond;
    return downloadBaseTime + std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

std::filesystem::path downloadFolder(const std::filesystem::path& userCache) {
    std::filesystem::path folder = userCache;
    for (const char* part : folderBelowCache) {
        folder /= part;
    }
    return folder;
}

// For "tool.pkg" this gives "XXXXXX-tool.pkg". isDownloadName must keep matching this shape, or
// the clean-up will pass over the files.
std::string downloadNameTemplate(std::string_view packageFileName) {
    return std::string(randomPart) + "-" + std::string(packageFileName);
}

bool isDownloadName(std::string_view name) {
    // The length test comes first because it makes reading the hyphen's position valid; it also
    // demands at least one character after the hyphen.
    if (name.size() <= randomPart.size() + 1 || name[randomPart.size()] != '-' ||
        !std::all_of(name.begin(), name.begin() + randomPart.size(), isLetterOrDigit)) {
        return false;
    }
    const std::string_view packageName = name.substr(randomPart.size() + 1);
    return isPackageFileName(packageName) && packageName.ends_with(packageSuffix);
}

void removeEarlierDownloads(const std::filesystem::path& userCache, uid_t owner,
                            std::chrono::system_clock::time_point now) {
    // The cache directory itself is where the user's settings put it; below it, every step is
    // the updater's own folder or the clean-up stops.
    int current = ::open(userCache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* part : folderBelowCache) {
        if (current < 0) {
            return;
        }
        // The child is opened before its parent is closed. A failure leaves -1, which ends the
        // walk with nothing left open.
        const int inside = openOwnFolder(current, part, owner);
        ::close(current);
        current = inside;
    }
    if (current < 0) {
        return;
    }
    const Descriptor folder(current);
    // The listing reads its own descriptor of the same folder; the removals go through ours, by
    // name inside it, so nothing outside it can be reached.
    const int listed = ::dup(folder.get());
    std::unique_ptr<DIR, DirectoryCloser> entries(listed >= 0 ? ::fdopendir(listed) : nullptr);
    if (!entries) {
        // fdopendir takes the descriptor over only when it succeeds; after a failure it is still
        // ours to close.
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    while (const dirent* entry = ::readdir(entries.get())) {
        if (!isDownloadName(entry->d_name)) {
            continue;
        }
        struct stat status{};
        // Links are not followed, so a link fails the regular-file test and stays. A file exactly
        // downloadsKeptFor old is kept, as is one dated in the future, whose age is negative.
        if (::fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || status.st_uid != owner ||
            now - modified(status) <= downloadsKeptFor) {
            continue;
        }
        ::unlinkat(folder.get(), entry->d_name, 0);
    }
}

}  // namespace kestrino::update
