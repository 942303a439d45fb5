#pragma once

#include "fakes/Journal.h"
#include "platform/Views.h"

namespace kestrino::testing {

class FakeSettingsWindow final : public platform::SettingsWindow {
public:
    explicit FakeSettingsWindow(Journal& journal) : journal_(journal) {}

    void present() override {
        journal_.record("settingsWindow.present");
        visible = true;
    }
    // The user closes the window: it only hides.
    void closeByUser() { visible = false; }

    bool visible = false;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
