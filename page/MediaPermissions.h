#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "platform/PageServices.h"
#include "platform/SettingsStore.h"

// Camera, microphone and screen sharing for the workspace: the user answers once per kind, and
// the answer is kept in the settings under the workspace origin. No other origin is ever asked.
namespace kestrino::MediaPermissions {

enum class Kind { camera, microphone, screen };

// What the engine says a getUserMedia or getDisplayMedia request is for.
struct EngineRequest {
    bool videoDevice = false;
    bool audioDevice = false;
    bool displayDevice = false;
};

// The request as the controller judges it. The engine counts a display request as one for video
// too (WebKitGTK 2.50): sharing the screen asks for no camera.
platform::MediaRequest request(const EngineRequest& engine,
                               std::optional<std::string> documentOrigin);

// The kinds a request asks for, in the order camera, microphone, screen.
std::vector<Kind> kinds(const platform::MediaRequest& request);

struct Verdict {
    // Decided without a question: true or false. Absent: ask for `ask`.
    std::optional<bool> answer;
    std::vector<Kind> ask;
};

// What to do with a request from a page of documentOrigin, given the answers kept so far: refuse
// a request from any origin but the workspace's, or with a kind the user refused; allow one whose
// kinds the user all allowed; otherwise ask for the kinds not yet answered.
Verdict judge(const platform::SettingsStore& settings, const platform::MediaRequest& request);

// Keeps the user's answer for each kind asked.
void remember(platform::SettingsStore& settings, const std::vector<Kind>& kinds, bool allowed);

// The question on the main window. Its first button refuses, and so does Escape.
platform::Alert question(const std::vector<Kind>& kinds);

// The group of the settings file that holds the answers.
std::string settingsGroup();

}  // namespace kestrino::MediaPermissions
