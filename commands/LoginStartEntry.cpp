#include "commands/LoginStartEntry.h"

#include <algorithm>

namespace kestrino::LoginStartEntry {

namespace {

// An Exec argument in double quotes: `"`, `` ` ``, `$` and `\` take a backslash. The key's value
// is itself a string, whose own escapes then double every backslash, and a line break could not
// stand in it at all.
std::string quotedExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '%':
                // A field code otherwise.
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

}  // namespace

std::string autostartEntry(std::string_view executable) {
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=Kestrino\n";
    entry += "Icon=org.kestrino.Kestrino\n";
    entry += "Exec=" + quotedExecArgument(executable) + " " + std::string(hiddenArgument) + "\n";
    entry += "NoDisplay=true\n";
    entry += "X-GNOME-Autostart-enabled=true\n";
    return entry;
}

std::vector<std::string> sandboxCommandLine() {
    return {"kestrino", std::string(hiddenArgument)};
}

bool startsHidden(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                     hiddenArgument) != arguments.end();
}

}  // namespace kestrino::LoginStartEntry
