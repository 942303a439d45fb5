/*
 * Gathers references to the desktop services in one aggregate, so that they can be handed over
 * together; it owns none of them.
 */
#pragma once

#include "platform/Application.h"
#include "platform/AuthenticationSession.h"
#include "platform/Desktop.h"
#include "platform/DownloadFiles.h"
#include "platform/LauncherEntry.h"
#include "platform/LoginStart.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"
#include "platform/SettingsStore.h"
#include "platform/SystemLog.h"
#include "platform/Toolkit.h"
#include "platform/Updater.h"

namespace kestrino::platform {

// The desktop facilities the controller talks to. Each outlives the controller.
struct Platform {
    // References have no default and cannot be rebound: each must be bound at initialisation, in
    // this order, and a Platform can be copied but not assigned.
    Application& application;
    Desktop& desktop;
    MainQueue& mainQueue;
    SettingsStore& settings;
    SystemLog& log;
    Toolkit& toolkit;
    UpdaterFactory& updaters;
    AuthenticationSessions& authenticationSessions;
    const DownloadFiles& downloadFiles;
    Notifications& notifications;
    LauncherEntry& launcherEntry;
    LoginStart& loginStart;
};

}  // namespace kestrino::platform
