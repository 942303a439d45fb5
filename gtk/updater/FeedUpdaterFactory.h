#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/MainQueue.h"
#include "platform/SettingsStore.h"
#include "platform/SystemLog.h"
#include "platform/Updater.h"

namespace kestrino::gtk {

// Makes the updater of this build: the signed feed and the key named by the build settings,
// its transfers on libsoup, its downloads in the user cache directory, its window on libadwaita.
class FeedUpdaterFactory final : public platform::UpdaterFactory {
public:
    FeedUpdaterFactory(GtkApplication* application, platform::SettingsStore& settings,
                       platform::MainQueue& mainQueue, platform::SystemLog& log)
        : application_(application), settings_(settings), mainQueue_(mainQueue), log_(log) {}

    std::unique_ptr<platform::Updater> makeUpdater() override;

private:
    GtkApplication* application_;
    platform::SettingsStore& settings_;
    platform::MainQueue& mainQueue_;
    platform::SystemLog& log_;
};

}  // namespace kestrino::gtk
