#pragma once

#include "fakes/FakeDesktop.h"
#include "fakes/FakeViews.h"
#include "fakes/ManualMainQueue.h"

namespace kestrino::testing {

// Every platform fake, wired together over one journal.
struct FakePlatform {
    Journal journal;
    FakeApplication application{journal};
    FakeDesktop desktop{journal};
    ManualMainQueue mainQueue;
    FakeSettingsStore settings;
    FakeSystemLog log;
    FakeToolkit toolkit{journal};
    FakeUpdaterFactory updaters{journal};
    FakeSignInSessions signInSessions{journal};
    platform::Platform platform{application, desktop, mainQueue, settings,
                                log,         toolkit, updaters,  signInSessions};
};

}  // namespace kestrino::testing
