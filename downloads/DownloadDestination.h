#pragma once

#include <filesystem>
#include <string_view>

namespace kestrino {

// Pairs the place the user chose with the hidden temporary file next to it that the web view
// writes into. The file reaches the chosen place only through moveIntoPlace, in one rename.
class DownloadDestination {
public:
    // Draws a fresh temporary name in the chosen file's folder.
    explicit DownloadDestination(std::filesystem::path finalLocation);

    // Whether a file name has the exact form of the temporary names drawn here:
    // ".kestrino-" + an upper-case UUID + ".download".
    static bool isTemporaryName(std::string_view name);

    const std::filesystem::path& temporary() const { return temporary_; }
    const std::filesystem::path& final() const { return final_; }

    // Puts the temporary file at the chosen place, replacing what was there. The rename is atomic
    // within the folder: the chosen place holds either the old file or the whole new one.
    // True once the file is there; false leaves the temporary file for discard.
    bool moveIntoPlace() const;
    // Removes the temporary file; never reports.
    void discard() const noexcept;

private:
    std::filesystem::path temporary_;
    std::filesystem::path final_;
};

}  // namespace kestrino
