#pragma once

#include <string_view>

namespace kestrino::gtk {

// Base64 of the Ed25519 public key whose signatures this executable's updater trusts; empty when
// the build carries none. Defined in a file of its own that each executable compiles with its
// own key setting, so that a test executable differs from the application in this file only.
std::string_view updatePublicKey();
// False only in the test executable that updates wherever it runs.
bool updatesNeedOwningPackage();

}  // namespace kestrino::gtk
