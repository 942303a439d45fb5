/*
 * Decides whether the page may read the clipboard, from the shown address, the latest press times
 * and the answer stored in the settings. Every refusal based on address or presses comes before
 * the stored answer is read, so a remembered "allow" cannot override them.
 */
#include "page/ClipboardReading.h"

#include "navigation/NavigationPolicy.h"
#include "page/PageTexts.h"

namespace kestrino {

namespace {

constexpr std::string_view allowedValue = "allow";
constexpr std::string_view deniedValue = "deny";

}  // namespace

void ClipboardReading::notePress(bool fromTopFrame, Clock::time_point at) {
    (fromTopFrame ? topPress_ : framePress_) = at;
}

// Counts as a press in a frame, so a frame's message blocks reading just as a press there does.
void ClipboardReading::noteFrameMessage(Clock::time_point at) {
    framePress_ = at;
}

ClipboardReading::Verdict ClipboardReading::judge(const platform::SettingsStore& settings,
                                                  const std::optional<std::string>& shownAddress,
                                                  Clock::time_point now) const {
    if (!shownAddress || !NavigationPolicy::isWorkspace(*shownAddress)) {
        return Verdict{false};
    }
    if (!topPress_ || now - *topPress_ > topPressFor) {
        return Verdict{false};
    }
    // A frame press at the same moment as the top one, or after it, refuses; an earlier one still
    // refuses until framePressBlocksFor has passed.
    if (framePress_ && (*framePress_ >= *topPress_ || now - *framePress_ <= framePressBlocksFor)) {
        return Verdict{false};
    }
    const auto kept = settings.string(settingsGroup(), settingsKey);
    if (kept == std::optional<std::string>(allowedValue)) {
        return Verdict{true};
    }
    if (kept == std::optional<std::string>(deniedValue)) {
        return Verdict{false};
    }
    // No stored answer, or a stored text that is neither of the two, leaves the verdict undecided.
    return Verdict{};
}

void ClipboardReading::remember(platform::SettingsStore& settings, bool allowed) {
    settings.setString(settingsGroup(), settingsKey, allowed ? allowedValue : deniedValue);
}

platform::Alert ClipboardReading::question() {
    platform::Alert alert;
    alert.heading = PageTexts::clipboardQuestion;
    alert.body = PageTexts::answerIsRemembered;
    alert.buttons = {PageTexts::deny, PageTexts::allow};
    return alert;
}

// The origin is part of the group name, so an answer kept for one origin is not found under
// another.
std::string ClipboardReading::settingsGroup() {
    return "ClipboardPermission " + NavigationPolicy::origin();
}

}  // namespace kestrino
