#pragma once

#include "platform/Installation.h"

namespace kestrino::gtk {

// Tells a Flatpak by its environment, and a copy that the Debian package installed by the
// running program's path: /usr/bin/<name>, listed in dpkg's record of the package's files.
class DpkgInstallationProbe final : public platform::InstallationProbe {
public:
    platform::Installation installation() override;
};

}  // namespace kestrino::gtk
