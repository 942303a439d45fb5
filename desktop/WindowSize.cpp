/*
 * Stores a window's state as three text values under one key and reads them back with checks.
 * Saving leaves the stored width and height alone while the window is maximised, so a later read
 * returns the last kept size together with the maximised flag.
 */
#include "desktop/WindowSize.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kestrino::desktop {

namespace {

constexpr std::string_view widthKey = "width";
constexpr std::string_view heightKey = "height";
constexpr std::string_view maximizedKey = "maximized";

std::optional<int> parsePositive(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops at the first character that is no digit, so "800px" yields 800 but fails
    // the end check. Values too large for int set error.
    if (error != std::errc() || end != text->data() + text->size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<SavedWindowSize> savedSize(const platform::SettingsStore& settings,
                                         std::string_view key, platform::Size minimum) {
    const auto width = parsePositive(settings.string(key, widthKey));
    const auto height = parsePositive(settings.string(key, heightKey));
    if (!width || !height) {
        return std::nullopt;
    }
    // Each side is raised on its own: 300 by 900 with a minimum of 400 by 500 gives 400 by 900. A
    // flag that is missing or not exactly "true" reads as false.
    return SavedWindowSize{
        platform::Size{std::max(*width, minimum.width), std::max(*height, minimum.height)},
        settings.string(key, maximizedKey) == std::optional<std::string>("true")};
}

void saveSize(platform::SettingsStore& settings, std::string_view key,
              const SavedWindowSize& window) {
    settings.setString(key, maximizedKey, window.maximized ? "true" : "false");
    if (window.maximized) {
        return;
    }
    if (window.size.width > 0 && window.size.height > 0) {
        settings.setString(key, widthKey, std::to_string(window.size.width));
        settings.setString(key, heightKey, std::to_string(window.size.height));
    }
}

}  // namespace kestrino::desktop
