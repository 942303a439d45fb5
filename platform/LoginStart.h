#pragma once

#include <string>
#include <vector>

#include "platform/CompletionHandler.h"

namespace kestrino::platform {

// The Background portal's request to run in the background and, with autostart, to start at
// login with this command line.
struct BackgroundRequest {
    std::string reason;
    bool autostart = false;
    std::vector<std::string> commandLine;
};

// Starting the application when the user logs in: an XDG autostart entry of the user's own, or,
// inside a sandbox, the desktop's Background portal, which writes the entry on the host.
class LoginStart {
public:
    virtual ~LoginStart() = default;
    // The application runs inside a Flatpak sandbox, where only the portal reaches the host.
    virtual bool insideSandbox() const = 0;
    // The running program's absolute path.
    virtual std::string executable() const = 0;
    virtual bool hasAutostartEntry() const = 0;
    // Writes the user's autostart entry of the application; false when it could not be written.
    virtual bool writeAutostartEntry(const std::string& contents) = 0;
    // Removes it; true when there is none afterwards.
    virtual bool removeAutostartEntry() = 0;
    // The completion runs exactly once: true when the desktop granted the request.
    virtual void requestBackground(const BackgroundRequest& request,
                                   CompletionHandler<bool> granted) = 0;
};

}  // namespace kestrino::platform
