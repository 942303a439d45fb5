/*
 * Keeps the automatic-check choice in the settings store as "true" or "false" and answers every
 * start with an error.
 */
#include "platform/gtk/UnconfiguredUpdater.h"

namespace kestrino::gtk {

namespace {
constexpr auto group = "Updates";
constexpr auto automaticKey = "automatic-checks";
}  // namespace

bool UnconfiguredUpdater::automaticallyChecksForUpdates() const {
    // With nothing stored the answer is true; any stored text other than "true" counts as false.
    return settings_.string(group, automaticKey).value_or("true") == "true";
}

void UnconfiguredUpdater::setAutomaticallyChecksForUpdates(bool checks) {
    settings_.setString(group, automaticKey, checks ? "true" : "false");
}

bool UnconfiguredUpdater::startUpdater(platform::UpdaterError& error) {
    error.message = "this build names no update feed";
    return false;
}

}  // namespace kestrino::gtk
