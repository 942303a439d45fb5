/*
 * Answers media requests from the choices kept in the settings. The engine's flags become a
 * request, which is judged against the kept answers; kinds without one go into the question, and
 * the user's reply is stored where the next judgement reads it. Judging and remembering share only
 * the group, the keys and the two value strings, so these must stay in step.
 */
#include "page/MediaPermissions.h"

#include "navigation/NavigationPolicy.h"
#include "page/PageTexts.h"

namespace kestrino::MediaPermissions {

namespace {

// Stored in the settings: if either string changes, answers kept under the old one count as
// unanswered and the user is asked again.
constexpr std::string_view allowedValue = "allow";
constexpr std::string_view deniedValue = "deny";

std::string_view key(Kind kind) {
    switch (kind) {
        case Kind::camera:
            return "camera";
        case Kind::microphone:
            return "microphone";
        case Kind::screen:
            return "screen";
    }
    return "";
}

std::string_view noun(Kind kind) {
    switch (kind) {
        case Kind::camera:
            return PageTexts::camera;
        case Kind::microphone:
            return PageTexts::microphone;
        case Kind::screen:
            return PageTexts::screenSharing;
    }
    return "";
}

}  // namespace

std::string settingsGroup() {
    return "MediaPermissions " + NavigationPolicy::origin();
}

platform::MediaRequest request(const EngineRequest& engine,
                               std::optional<std::string> documentOrigin) {
    platform::MediaRequest asked;
    asked.camera = engine.videoDevice && !engine.displayDevice;
    asked.microphone = engine.audioDevice;
    asked.screen = engine.displayDevice;
    asked.documentOrigin = std::move(documentOrigin);
    return asked;
}

std::vector<Kind> kinds(const platform::MediaRequest& request) {
    std::vector<Kind> found;
    if (request.camera) {
        found.push_back(Kind::camera);
    }
    if (request.microphone) {
        found.push_back(Kind::microphone);
    }
    if (request.screen) {
        found.push_back(Kind::screen);
    }
    return found;
}

Verdict judge(const platform::SettingsStore& settings, const platform::MediaRequest& request) {
    const auto asked = kinds(request);
    // An absent origin compares unequal to the workspace's, so it is refused as well.
    if (asked.empty() || request.documentOrigin != NavigationPolicy::origin()) {
        return Verdict{false, {}};
    }
    const std::string group = settingsGroup();
    Verdict verdict;
    for (const Kind kind : asked) {
        const auto kept = settings.string(group, key(kind));
        if (kept == std::optional<std::string>(deniedValue)) {
            // One refused kind settles the whole request and drops the kinds gathered so far:
            // camera unanswered and microphone denied gives false with nothing to ask.
            return Verdict{false, {}};
        }
        if (kept != std::optional<std::string>(allowedValue)) {
            verdict.ask.push_back(kind);
        }
    }
    // Otherwise the answer stays absent: with camera allowed and screen unanswered, only screen is
    // asked for.
    if (verdict.ask.empty()) {
        verdict.answer = true;
    }
    return verdict;
}

void remember(platform::SettingsStore& settings, const std::vector<Kind>& kinds, bool allowed) {
    const std::string group = settingsGroup();
    for (const Kind kind : kinds) {
        settings.setString(group, key(kind), allowed ? allowedValue : deniedValue);
    }
}

platform::Alert question(const std::vector<Kind>& kinds) {
    std::vector<std::string_view> nouns;
    for (const Kind kind : kinds) {
        nouns.push_back(noun(kind));
    }
    platform::Alert alert;
    alert.heading = PageTexts::mediaQuestion(nouns);
    alert.body = PageTexts::answerIsRemembered;
    // Deny must stay first, because the alert's escapeButton is left at its default of 0.
    alert.buttons = {PageTexts::deny, PageTexts::allow};
    return alert;
}

}  // namespace kestrino::MediaPermissions
