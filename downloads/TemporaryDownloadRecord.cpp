#include "downloads/TemporaryDownloadRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>

#include "downloads/DownloadDestination.h"

namespace kestrino {

namespace fs = std::filesystem;

namespace {

// Paths may hold any byte but NUL, newlines included: each entry ends with a NUL.
constexpr std::string_view header = "kestrino temporary downloads 1\n";
// A record this long was not written by Kestrino.
constexpr std::uintmax_t largestRecord = 1 << 20;

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// A listed path is touched only when it names one of Kestrino's temporary files in a folder that
// is still where it was listed: an absolute path whose folder resolves to itself, so that no link
// in it leads the removal elsewhere.
bool mayRemoveAt(const fs::path& listed) {
    if (!listed.is_absolute() ||
        !DownloadDestination::isTemporaryName(listed.filename().string())) {
        return false;
    }
    std::error_code error;
    const fs::path folder = fs::canonical(listed.parent_path(), error);
    return !error && folder == listed.parent_path();
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A fresh file at `path`, the user's only from its first moment, made without following a link
// there: a link planted at the name never gets its target written. Whatever sits at the name is
// a crashed run's leftover (the folder is Kestrino's own), so the name itself goes first, a link
// as a link: unlink() never follows one. Whatever still stands there then (a folder, or a name
// that came back in between) makes the creation fail, and the record stays as it was.
int createFresh(const fs::path& path) {
    ::unlink(path.c_str());
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    } while (descriptor < 0 && errno == EINTR);
    // Exactly 0600 whatever the umask took away.
    if (descriptor >= 0 && ::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) {
        ::close(descriptor);
        ::unlink(path.c_str());
        return -1;
    }
    return descriptor;
}

}  // namespace

TemporaryDownloadRecord::TemporaryDownloadRecord(fs::path recordFile,
                                                 std::vector<std::string> engineSuffixes)
    : recordFile_(std::move(recordFile)), engineSuffixes_(std::move(engineSuffixes)) {}

void TemporaryDownloadRecord::remember(const fs::path& temporary) {
    load();
    std::error_code error;
    fs::path folder = fs::canonical(temporary.parent_path(), error);
    if (error) {
        folder = fs::absolute(temporary.parent_path(), error).lexically_normal();
    }
    thisRun_.insert_or_assign(temporary, folder / temporary.filename());
    save();
}

void TemporaryDownloadRecord::forget(const fs::path& temporary) {
    load();
    const auto entry = thisRun_.find(temporary);
    if (entry == thisRun_.end() || anyLeft(entry->second)) {
        return;
    }
    thisRun_.erase(entry);
    save();
}

void TemporaryDownloadRecord::removeEarlierRunsFiles() {
    load();
    if (earlierRuns_.empty()) {
        return;
    }
    for (auto listed = earlierRuns_.begin(); listed != earlierRuns_.end();) {
        const bool ours = mayRemoveAt(*listed);
        if (ours) {
            for (const auto& file : filesOf(*listed)) {
                if (isRegularFile(file)) {
                    std::error_code ignored;
                    fs::remove(file, ignored);
                }
            }
        }
        // Kept only while one of its files is there and could not be removed (a folder that
        // refuses writes), so a later start tries again; anything else is dropped untouched.
        if (ours && anyLeft(*listed)) {
            ++listed;
        } else {
            listed = earlierRuns_.erase(listed);
        }
    }
    save();
}

std::vector<fs::path> TemporaryDownloadRecord::filesOf(const fs::path& temporary) const {
    std::vector<fs::path> files{temporary};
    for (const auto& suffix : engineSuffixes_) {
        files.emplace_back(temporary.string() + suffix);
    }
    return files;
}

bool TemporaryDownloadRecord::anyLeft(const fs::path& temporary) const {
    for (const auto& file : filesOf(temporary)) {
        if (isRegularFile(file)) {
            return true;
        }
    }
    return false;
}

void TemporaryDownloadRecord::load() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    std::error_code error;
    const auto size = fs::file_size(recordFile_, error);
    if (error || size > largestRecord) {
        return;  // none yet, or not a record Kestrino wrote: nothing to clean up
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    std::ifstream in(recordFile_, std::ios::binary);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in || !text.starts_with(header)) {
        return;
    }
    std::string_view rest(text);
    rest.remove_prefix(header.size());
    // An entry without its closing NUL is a damaged record's tail and names nothing.
    for (auto end = rest.find('\0'); end != std::string_view::npos; end = rest.find('\0')) {
        if (end > 0) {
            earlierRuns_.emplace(std::string(rest.substr(0, end)));
        }
        rest.remove_prefix(end + 1);
    }
}

void TemporaryDownloadRecord::save() const {
    std::error_code error;
    if (thisRun_.empty() && earlierRuns_.empty()) {
        fs::remove(recordFile_, error);
        return;
    }
    // The record names the user's files: Kestrino's folder and the record are the user's only.
    fs::create_directories(recordFile_.parent_path(), error);
    fs::permissions(recordFile_.parent_path(), fs::perms::owner_all, error);
    // Written beside the record and renamed over it: a reader sees the old or the new record.
    const fs::path next = recordFile_.string() + ".new";
    if (!writeNew(next)) {
        return;
    }
    fs::rename(next, recordFile_, error);
    if (error) {
        fs::remove(next, error);
    }
}

bool TemporaryDownloadRecord::writeNew(const fs::path& next) const {
    const int descriptor = createFresh(next);
    if (descriptor < 0) {
        return false;
    }
    std::string text(header);
    for (const auto& [given, listed] : thisRun_) {
        text += listed.string();
        text += '\0';
    }
    for (const auto& listed : earlierRuns_) {
        text += listed.string();
        text += '\0';
    }
    // On disk before the rename, so that a power cut leaves the old record or the whole new one.
    const bool written = writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed) {
        ::unlink(next.c_str());
        return false;
    }
    return true;
}

}  // namespace kestrino
