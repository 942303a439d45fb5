#pragma once

#include <gio/gio.h>

#include "platform/LauncherEntry.h"

namespace kestrino::gtk {

// The launcher-entry interface that docks and task managers read (com.canonical.Unity
// .LauncherEntry): an Update signal on the session bus naming the desktop file, with the count
// and the progress and whether each is shown. Sent on the application's own connection, so a dock
// forgets the entry when the application ends.
class DBusLauncherEntry final : public platform::LauncherEntry {
public:
    explicit DBusLauncherEntry(GApplication* application) : application_(application) {}
    void update(const platform::LauncherEntryState& state) override;

private:
    GApplication* application_;
};

}  // namespace kestrino::gtk
