#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrino::platform {

enum class UpdateChoice {
    install,
    skipVersion,
    later,
    cancel,
    close,
    dismissed,  // the user closed the window itself
};

struct UpdateWindowButton {
    std::string label;
    UpdateChoice choice = UpdateChoice::close;
    bool suggested = false;  // the default button, drawn as the one to press
};

// What the updater's window shows. Every text is plain text, never markup.
struct UpdateWindowContent {
    std::string heading;
    std::string body;
    std::optional<std::string> releaseNotes;  // in a scrollable, read-only area
    bool busy = false;                        // a check or a download is under way
    std::vector<UpdateWindowButton> buttons;  // left to right
};

// The updater's one small window.
class UpdateWindows {
public:
    virtual ~UpdateWindows() = default;

    // Shows the window with this content (opening it, or replacing what it showed) and brings
    // it to the front. `chosen` receives each button pressed while this content is shown, and
    // `dismissed` when the user closes the window, which is then gone.
    virtual void show(const UpdateWindowContent& content,
                      std::function<void(UpdateChoice)> chosen) = 0;
    // Closes the window, if it is open, without reporting a choice.
    virtual void close() = 0;
};

}  // namespace kestrino::platform
