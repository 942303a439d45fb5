#pragma once

#include "platform/Sender.h"

namespace kestrino::testing {

// A check box of the settings window, on or off, as a toggle hands it to the controller.
class FakeCheckbox final : public platform::SenderControl {
public:
    explicit FakeCheckbox(bool on) : on_(on) {}
    bool isOn() const override { return on_; }

private:
    bool on_;
};

}  // namespace kestrino::testing
