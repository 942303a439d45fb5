#pragma once

#include <string>
#include <vector>

// What a launch hands to the application's single instance: the program name and the addresses
// and files given to it. Only the standard library here, so the unit tests can check the rule;
// AdwApplicationHost hands the result to GLib.
namespace kestrino::desktop {

// The program's arguments (its name first) as GLib gets them. GLib's option parser would refuse
// any option it does not know and end the launch, so options (arguments that begin with "-") stay
// out; they are read from the whole argument list instead. A launch hands its addresses to the
// running instance as D-Bus strings, which must be UTF-8; given other bytes, GLib logged a
// critical and sent a broken call. In an address (an argument that begins with a URI scheme)
// those bytes are percent-encoded, as in any URI, and the address rules then judge it as usual. A
// file name is left as it is: GLib makes a proper URI of it itself.
std::vector<std::string> forwardedArguments(const std::vector<std::string>& arguments);

}  // namespace kestrino::desktop
