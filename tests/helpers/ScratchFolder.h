/*
 * Gives a test its own directory under the system's temporary directory, with helpers to list,
 * write and read files. The directory lives exactly as long as the object, so paths taken from it
 * must not be used afterwards.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RandomUUID.h"

namespace kestrino::testing {

// A fresh folder for one test, removed with everything in it at the end.
class ScratchFolder {
public:
    // The random part of the name keeps tests that run at the same time, or share a purpose,
    // apart.
    explicit ScratchFolder(const std::string& purpose)
        : path_(std::filesystem::temp_directory_path() /
                ("kestrino-" + purpose + "-" + randomUUIDString())) {
        std::filesystem::create_directories(path_);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, which would end
        // the program from a destructor.
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no specified order.
        std::sort(names.begin(), names.end());
        return names;
    }

    static void write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as empty text.
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path path_;
};

}  // namespace kestrino::testing
