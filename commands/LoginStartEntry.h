#pragma once

#include <string>
#include <string_view>
#include <vector>

// What starting at login runs: the program with its window hidden, until the user first opens it.
namespace kestrino::LoginStartEntry {

// The argument that starts the application with its window hidden (a whole, case-sensitive
// argument, as "--skip-updates").
inline constexpr std::string_view hiddenArgument = "--hidden";

// The XDG autostart entry that runs `executable` hidden at login. The path is quoted as a
// desktop file's Exec key wants it, whatever characters it holds.
std::string autostartEntry(std::string_view executable);

// The command the Background portal runs at login, inside the sandbox.
std::vector<std::string> sandboxCommandLine();

// True when the process's argument list asks for a hidden start.
bool startsHidden(const std::vector<std::string>& arguments);

}  // namespace kestrino::LoginStartEntry
