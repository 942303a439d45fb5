#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrino::platform {

// The thin determinate bar along the web view's top edge.
struct ProgressIndicatorSpec {
    double minValue = 0.0;
    double maxValue = 1.0;
    int height = 2;
};

class ProgressIndicator {
public:
    virtual ~ProgressIndicator() = default;
    virtual void setValue(double value) = 0;
    virtual void setHidden(bool hidden) = 0;
};

// The connection-failure view: a title, a wrapping message and one button, stacked and centred
// over exactly the web view's area.
struct FailureViewSpec {
    std::string title;
    int titleFontSize = 20;
    std::string message;
    std::string buttonTitle;
    int stackSpacing = 16;
    int stackMargin = 48;  // the stack is at most the view's width minus this
    std::function<void()> buttonAction;
};

// A further check box of the settings window, below the first, with its own explanation.
struct SettingsCheckbox {
    std::string title;
    bool on = false;
    std::string explanation;
    std::function<void(const class SenderControl& checkbox)> onToggle;
};

struct SettingsWindowSpec {
    std::string title;
    std::string checkboxTitle;
    bool checkboxOn = false;
    std::string explanation;
    int width = 440;
    int height = 220;
    int spacing = 18;
    int margin = 28;
    // Runs on every click with the checkbox as sender.
    std::function<void(const class SenderControl& checkbox)> onToggle;
    std::vector<SettingsCheckbox> moreCheckboxes;
};

class FailureView {
public:
    virtual ~FailureView() = default;
    virtual void setHidden(bool hidden) = 0;
};

}  // namespace kestrino::platform
