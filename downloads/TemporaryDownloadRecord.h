#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrino {

// Remembers on disk the hidden temporary files that downloads write into, so that the files of a
// run that ended without cleaning up (killed, crashed, the power cut) are removed at a later
// start. Only names that Kestrino makes are ever removed, and only regular files reached without
// following a symbolic link.
//
// The record is a file of its own, replaced in one rename whenever it changes: a run killed at
// any moment leaves either the old record or the new one. The next text is written to a fresh
// file beside it, made without following links and the user's only (0600).
class TemporaryDownloadRecord {
public:
    // engineSuffixes: what the engine appends to a destination for its own file while it writes;
    // those files are removed along with Kestrino's.
    TemporaryDownloadRecord(std::filesystem::path recordFile,
                            std::vector<std::string> engineSuffixes);

    // Before the temporary file is handed to the engine; on disk when this returns.
    void remember(const std::filesystem::path& temporary);
    // Once the temporary file has been moved into place or removed. A file that is still there
    // (its folder refused the removal) stays listed, for a later start to try again.
    void forget(const std::filesystem::path& temporary);
    // Removes what earlier runs listed and left behind. This run's own files are kept.
    void removeEarlierRunsFiles();

private:
    void load();
    void save() const;
    // The record's next text, in a file of its own at `next`; false when it could not be made.
    bool writeNew(const std::filesystem::path& next) const;
    std::vector<std::filesystem::path> filesOf(const std::filesystem::path& temporary) const;
    bool anyLeft(const std::filesystem::path& temporary) const;

    std::filesystem::path recordFile_;
    std::vector<std::string> engineSuffixes_;
    // This run's files: the path the engine was given, and the path as listed (its folder
    // resolved, so a later start can tell whether the folder has since become a link).
    std::map<std::filesystem::path, std::filesystem::path> thisRun_;
    std::set<std::filesystem::path> earlierRuns_;
    bool loaded_ = false;
};

}  // namespace kestrino
