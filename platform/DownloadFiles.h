#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrino::platform {

// Where the files of downloads live beyond the chosen place itself.
struct DownloadFiles {
    // The record of the hidden temporary files that runs have handed to the engine; it outlives
    // the process, so that a run which ended without cleaning up is cleaned up after.
    std::filesystem::path temporaryFilesRecord;
    // What the engine appends to a destination it is given, for its own file while it writes.
    std::vector<std::string> engineScratchSuffixes;
};

}  // namespace kestrino::platform
