#pragma once

namespace kestrino::platform {

// How this copy of the application came onto the computer, as far as updating it goes.
enum class Installation {
    debianPackage,  // from the Debian package that the updater's downloads replace
    flatpak,        // inside a Flatpak, which updates it itself
    unpackaged,     // from a path that no package owns, such as a build or an install prefix
};

class InstallationProbe {
public:
    virtual ~InstallationProbe() = default;
    // Looks at the running program and its surroundings; may read files, so it is asked once
    // and off the launch path.
    virtual Installation installation() = 0;
};

}  // namespace kestrino::platform
