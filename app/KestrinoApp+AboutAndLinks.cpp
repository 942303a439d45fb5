// The about dialog and the pages about the service, opened in the default browser.
#include "app/AppTexts.h"
#include "app/KestrinoApp.h"
#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

void KestrinoApp::about() {
    platform_.application.showAboutDialog(platform::AboutDialog{
        "Kestrino", std::string(build::version.value_or(AppTexts::betaVersion)),
        std::string(build::buildNumber.value_or("")),
        AppTexts::aboutCredits(updater ? updater->credit() : std::string(),
                               build::licenseDirectory),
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
