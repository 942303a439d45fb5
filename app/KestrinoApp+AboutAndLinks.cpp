// The about dialog and the pages about the service, opened in the default browser.
#include "app/KestrinoApp.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

namespace {

std::string credits(const std::string& updaterCredit) {
    return "記録・予定・請求書をひとつに。\n"
           "無料ベータ版 · 開発支援は任意です。\n"
           "© 2026 Kestrino\n"
           "\n" +
           updaterCredit + "\nライセンス本文は " + std::string(build::licenseDirectory) +
           " にあります。";
}

}  // namespace

void KestrinoApp::about() {
    platform_.application.showAboutDialog(
        platform::AboutDialog{"Kestrino", std::string(build::version.value_or("ベータ")),
                              std::string(build::buildNumber.value_or("")),
                              credits(updater ? updater->credit() : std::string()),
                              "file://" + std::string(build::licenseDirectory)});
}

void KestrinoApp::helpPage() {
    platform_.desktop.openURL(NavigationPolicy::origin() + "/kestrino#flow");
}

void KestrinoApp::support() {
    platform_.desktop.openURL(std::string(build::donationPageURL));
}

void KestrinoApp::privacy() {
    platform_.desktop.openURL(NavigationPolicy::origin() + "/privacy");
}

void KestrinoApp::feedback() {
    platform_.desktop.openURL(NavigationPolicy::origin() + "/contact");
}

}  // namespace kestrino
