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

#include "platform/UpdateWindows.h"

namespace kestrino::testing {

// The updater's window as the test sees it: what it shows, and buttons the test presses.
class FakeUpdateWindows final : public platform::UpdateWindows {
public:
    void show(const platform::UpdateWindowContent& content,
              std::function<void(platform::UpdateChoice)> chosen) override {
        shown = content;
        headings.push_back(content.heading);
        chosen_ = std::move(chosen);
    }
    void close() override {
        shown.reset();
        chosen_ = nullptr;
        ++closes;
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
    std::vector<std::string> headings;
    int closes = 0;

private:
    std::function<void(platform::UpdateChoice)> chosen_;
};

}  // namespace kestrino::testing
