/*
 * Gives a test a complete platform::Platform made of fakes. The test sets up and inspects the
 * fakes by name and passes `platform` to the code under test, which sees only the interfaces.
 * Calls to different fakes land in one journal, so their relative order can be checked.
 */
#pragma once

#include "fakes/FakeApplication.h"
#include "fakes/FakeAuthenticationSessions.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeLauncherEntry.h"
#include "fakes/FakeLoginStart.h"
#include "fakes/FakeNotifications.h"
#include "fakes/FakeSettingsStore.h"
#include "fakes/FakeSystemLog.h"
#include "fakes/FakeToolkit.h"
#include "fakes/FakeUpdaterFactory.h"
#include "fakes/ManualMainQueue.h"
#include "helpers/ScratchFolder.h"

namespace kestrino::testing {

// Every platform fake, wired together over one journal.
struct FakePlatform {
    // Stays first: the fakes below take it by reference, so it must be made before them and go
    // after them.
    Journal journal;
    FakeApplication application{journal};
    FakeDesktop desktop{journal};
    ManualMainQueue mainQueue;
    FakeSettingsStore settings{journal};
    FakeSystemLog log;
    FakeToolkit toolkit{journal};
    FakeUpdaterFactory updaters{journal};
    FakeAuthenticationSessions authenticationSessions{journal};
    FakeNotifications notifications{journal};
    FakeLauncherEntry launcherEntry{journal};
    FakeLoginStart loginStart{journal};
    // The record of temporary download files lives in a folder of this test's own.
    ScratchFolder state{"state"};
    platform::DownloadFiles downloadFiles{state / "temporary-downloads", {".engine"}};
    // Stays last, since it is built from the members above, in the same order as in the real main.
    platform::Platform platform{application,   desktop,       mainQueue,     settings,
                                log,           toolkit,       updaters,      authenticationSessions,
                                downloadFiles, notifications, launcherEntry, loginStart};
};

}  // namespace kestrino::testing
