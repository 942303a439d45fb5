#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/Alert.h"
#include "platform/SettingsStore.h"

// Reading the clipboard (navigator.clipboard.readText and read) where the text comes from another
// program. Only the workspace's own top document may, after asking the user once; the answer is
// kept in the settings under the workspace origin. Frames are refused without a question.
//
// The engine's request names no frame (WebKitGTK 2.50, 2.54). It comes only while the caller
// handles the user's gesture: a press in its own frame, the one being handled. The user's presses
// reach the controller as trusted events from an isolated world of the frame they went to, each
// ahead of anything that frame's handlers then ask the engine for. So the request is the top
// document's when the newest press before it was in the top frame, just now, and no frame was
// pressed in lately: a frame's older press could be carried on by its timers (the engine forwards
// a gesture to a timer of up to a second), and that is refused too. A frame that received a
// message counts as pressed in: the engine hands the sender's gesture on with a window's
// postMessage (seen on 2.50.6), so the top's own click handed to a frame is the frame's.
namespace kestrino {

class ClipboardReading {
public:
    using Clock = std::chrono::steady_clock;
    // How recent the top frame's press must be, and how long a frame's press rules reading out.
    static constexpr std::chrono::milliseconds topPressFor{1000};
    static constexpr std::chrono::milliseconds framePressBlocksFor{2000};

    void notePress(bool fromTopFrame, Clock::time_point at);
    // A frame received a message: it may hold the sender's gesture, as if pressed in.
    void noteFrameMessage(Clock::time_point at);

    struct Verdict {
        // Decided without a question: true or false. Absent: ask the user.
        std::optional<bool> answer;
    };
    // What to do with a request that arrives at now while the window shows shownAddress.
    Verdict judge(const platform::SettingsStore& settings,
                  const std::optional<std::string>& shownAddress, Clock::time_point now) const;

    static void remember(platform::SettingsStore& settings, bool allowed);
    // The question on the main window. Its first button refuses, and so does Escape.
    static platform::Alert question();
    // The group and key of the settings file that hold the answer.
    static std::string settingsGroup();
    static constexpr std::string_view settingsKey = "read";

private:
    std::optional<Clock::time_point> topPress_;
    std::optional<Clock::time_point> framePress_;
};

}  // namespace kestrino
