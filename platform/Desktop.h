#pragma once

#include <filesystem>
#include <string>

namespace kestrino::platform {

// The desktop's services outside the application's own windows.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Hands the address to the user's default browser or mail client; false when nothing could be
    // launched for it.
    virtual bool openURL(const std::string& url) = 0;
    // Lists the file among the recently used documents.
    virtual void addRecentFile(const std::filesystem::path& file) = 0;
};

}  // namespace kestrino::platform
