#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrino::platform {

// The thin determinate bar along the web view's top edge.
class ProgressIndicator {
public:
    virtual ~ProgressIndicator() = default;
    // The fraction done, from 0 to 1.
    virtual void setValue(double value) = 0;
    virtual void setHidden(bool hidden) = 0;
};

// The connection-failure view: a title, a wrapping message and one button, stacked and centred
// over exactly the web view's area.
struct FailureViewSpec {
    std::string title;
    std::string message;
    std::string buttonTitle;
    std::function<void()> buttonAction;
};

// A further check box of the settings window, below the first, with its own explanation.
struct SettingsCheckbox {
    std::string title;
    bool on = false;
    std::string explanation;
    // Runs on every click with the check box's new state.
    std::function<void(bool on)> onToggle;
};

struct SettingsWindowSpec {
    std::string title;
    std::string checkboxTitle;
    bool checkboxOn = false;
    std::string explanation;
    int height = 220;
    // Runs on every click with the check box's new state.
    std::function<void(bool on)> onToggle;
    std::vector<SettingsCheckbox> moreCheckboxes;
};

// The settings window: fixed size, titled and closable only; closing hides it, and it comes
// back as it was.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    virtual void present() = 0;
};

class FailureView {
public:
    virtual ~FailureView() = default;
    virtual void setHidden(bool hidden) = 0;
};

}  // namespace kestrino::platform
