#pragma once

#include <optional>
#include <string_view>

#include "platform/Geometry.h"
#include "platform/SettingsStore.h"

// The window's size and maximised state, kept in the settings under a key (a group of their
// own) as the user resizes the window, and restored at the next launch. The window manager
// places windows on this desktop: no position is kept. AdwMainWindow reads and writes the window.
namespace kestrino::desktop {

struct SavedWindowSize {
    platform::Size size;
    bool maximized = false;

    friend bool operator==(const SavedWindowSize&, const SavedWindowSize&) = default;
};

// The size kept under key, at least minimum; none when no whole positive width and height were
// kept (the window then opens at its default size).
std::optional<SavedWindowSize> savedSize(const platform::SettingsStore& settings,
                                         std::string_view key, platform::Size minimum);

// Keeps the window's state under key. The size while maximised says nothing about the size to
// come back to: the one kept before stays. A size without area is not kept.
void saveSize(platform::SettingsStore& settings, std::string_view key,
              const SavedWindowSize& window);

}  // namespace kestrino::desktop
