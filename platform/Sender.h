#pragma once

namespace kestrino::platform {

// The menu item, button or check box that sent an action. Actions ignore it, except the
// settings check box, which reads its own state.
class SenderControl {
public:
    virtual ~SenderControl() = default;
    virtual bool isOn() const { return false; }
};

using Sender = const SenderControl*;

}  // namespace kestrino::platform
