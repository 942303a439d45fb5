#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/Journal.h"
#include "platform/UpdateWindows.h"

namespace kestrino::testing {

// The updater's window as the test sees it: what it shows, and buttons the test presses.
class FakeUpdateWindows final : public platform::UpdateWindows {
public:
    explicit FakeUpdateWindows(Journal& journal) : journal_(journal) {}

    void show(const platform::UpdateWindowContent& content,
              std::function<void(platform::UpdateChoice)> chosen) override {
        journal_.record("window.show " + content.heading);
        shown = content;
        chosen_ = std::move(chosen);
    }
    void close() override {
        journal_.record("window.close");
        shown.reset();
        chosen_ = nullptr;
    }

    // Presses the button with this choice; it must be on show.
    bool press(platform::UpdateChoice choice) {
        if (!shown || std::none_of(shown->buttons.begin(), shown->buttons.end(),
                                   [&](const auto& button) { return button.choice == choice; })) {
            return false;
        }
        auto chosen = chosen_;
        chosen(choice);
        return true;
    }
    // The user closes the window itself.
    void dismiss() {
        auto chosen = std::exchange(chosen_, nullptr);
        shown.reset();
        if (chosen) {
            chosen(platform::UpdateChoice::dismissed);
        }
    }

    std::optional<platform::UpdateWindowContent> shown;

private:
    Journal& journal_;
    std::function<void(platform::UpdateChoice)> chosen_;
};

}  // namespace kestrino::testing
