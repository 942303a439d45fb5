#include "page/MediaPermissions.h"

#include "navigation/NavigationPolicy.h"

namespace kestrino::MediaPermissions {

namespace {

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

std::string noun(Kind kind) {
    switch (kind) {
        case Kind::camera:
            return "カメラ";
        case Kind::microphone:
            return "マイク";
        case Kind::screen:
            return "画面共有";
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
    if (asked.empty() || request.documentOrigin != NavigationPolicy::origin()) {
        return Verdict{false, {}};
    }
    const std::string group = settingsGroup();
    Verdict verdict;
    for (const Kind kind : asked) {
        const auto kept = settings.string(group, key(kind));
        if (kept == std::optional<std::string>(deniedValue)) {
            return Verdict{false, {}};
        }
        if (kept != std::optional<std::string>(allowedValue)) {
            verdict.ask.push_back(kind);
        }
    }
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
    std::string nouns;
    for (const Kind kind : kinds) {
        nouns += (nouns.empty() ? "" : "と") + noun(kind);
    }
    platform::Alert alert;
    alert.heading = "ワークスペースに" + nouns + "の使用を許可しますか？";
    alert.body = "この答えは記録され、次回からは確認しません。";
    alert.buttons = {"許可しない", "許可"};
    return alert;
}

}  // namespace kestrino::MediaPermissions
