// Starting at login: the autostart entry, the Background portal inside a sandbox, the hidden start.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/LoginStartEntry.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The Exec line of an entry, as the file holds it.
std::string execLine(const std::string& entry) {
    const auto start = entry.find("\nExec=");
    if (start == std::string::npos) {
        return "";
    }
    const auto end = entry.find('\n', start + 1);
    return entry.substr(start + 1, end - start - 1);
}

TEST(LoginStartEntryTest, EntryRunsTheProgramHiddenWithItsPathQuotedForTheExecKey) {
    const std::string entry = LoginStartEntry::autostartEntry("/usr/bin/kestrino");
    EXPECT_EQ(entry,
              "[Desktop Entry]\nType=Application\nName=Kestrino\nIcon=org.kestrino.Kestrino\n"
              "Exec=\"/usr/bin/kestrino\" --hidden\nNoDisplay=true\n"
              "X-GNOME-Autostart-enabled=true\n");

    struct Case {
        std::string path;
        std::string exec;
    };
    // Reserved characters need no escape inside quotes; `"`, `` ` ``, `$` and `\` do, and the
    // key's own string escapes come on top; `%` would be a field code.
    const std::vector<Case> cases = {
        {"/home/a b/kestrino", R"(Exec="/home/a b/kestrino" --hidden)"},
        {"/opt/it's;&|<>*?#()/kestrino", R"(Exec="/opt/it's;&|<>*?#()/kestrino" --hidden)"},
        {"/opt/\"q\"/kestrino", R"(Exec="/opt/\\"q\\"/kestrino" --hidden)"},
        {"/opt/$HOME`x`/kestrino", R"(Exec="/opt/\\$HOME\\`x\\`/kestrino" --hidden)"},
        {"/opt/back\\slash/kestrino", R"(Exec="/opt/back\\\\slash/kestrino" --hidden)"},
        {"/opt/100%/kestrino", R"(Exec="/opt/100%%/kestrino" --hidden)"},
        {"/opt/line\nbreak/kestrino", R"(Exec="/opt/line\nbreak/kestrino" --hidden)"},
    };
    for (const auto& testCase : cases) {
        const std::string written = LoginStartEntry::autostartEntry(testCase.path);
        EXPECT_EQ(execLine(written), testCase.exec) << testCase.path;
        // One line per key whatever the path holds.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 7) << testCase.path;
    }
}

TEST(LoginStartEntryTest, OnlyTheWholeArgumentAfterTheProgramStartsHidden) {
    struct Case {
        std::vector<std::string> arguments;
        bool hidden;
    };
    const std::vector<Case> cases = {
        {{"kestrino", "--hidden"}, true},
        {{"kestrino", "--skip-updates", "--hidden"}, true},
        {{"kestrino"}, false},
        {{}, false},
        {{"--hidden"}, false},  // the program's own name
        {{"kestrino", "--hidden=1"}, false},
        {{"kestrino", "--Hidden"}, false},
        {{"kestrino", "-hidden"}, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(LoginStartEntry::startsHidden(testCase.arguments), testCase.hidden)
            << ::testing::PrintToString(testCase.arguments);
    }
}

class LoginStartTest : public testing::LaunchedController {
protected:
    const platform::SettingsCheckbox& loginCheckbox() {
        controller->settings();
        const auto& spec = *fakes.toolkit.settingsSpec;
        EXPECT_EQ(spec.moreCheckboxes.size(), 1u);
        return spec.moreCheckboxes.at(0);
    }
};

TEST_F(LoginStartTest, TheSettingWritesAndRemovesTheAutostartEntryOfTheRunningProgram) {
    fakes.loginStart.program = "/opt/kestrino/bin/kestrino";
    const auto& checkbox = loginCheckbox();
    EXPECT_EQ(checkbox.title, "ログイン時に起動");
    EXPECT_FALSE(checkbox.on);
    fakes.journal.clear();

    checkbox.onToggle(true);
    ASSERT_TRUE(fakes.loginStart.entry.has_value());
    EXPECT_EQ(*fakes.loginStart.entry,
              LoginStartEntry::autostartEntry("/opt/kestrino/bin/kestrino"));
    checkbox.onToggle(false);
    EXPECT_FALSE(fakes.loginStart.entry.has_value());
    EXPECT_THAT(fakes.journal.take(),
                ElementsAre("loginStart.writeAutostartEntry", "loginStart.removeAutostartEntry"));
    EXPECT_THAT(fakes.log.lines, IsEmpty());
    EXPECT_THAT(fakes.loginStart.requests, IsEmpty());
}

TEST_F(LoginStartTest, TheCheckboxShowsTheEntryOnDiskAndAFailedWriteIsLogged) {
    fakes.loginStart.entry = "[Desktop Entry]\n";
    EXPECT_TRUE(loginCheckbox().on);

    fakes.loginStart.entry.reset();
    fakes.loginStart.writable = false;
    fakes.toolkit.settingsSpec->moreCheckboxes.at(0).onToggle(true);
    EXPECT_THAT(fakes.log.lines, ElementsAre("Kestrino could not write its autostart entry."));
}

TEST_F(LoginStartTest, InsideASandboxThePortalIsAskedAndOnlyItsGrantIsKept) {
    fakes.loginStart.sandboxed = true;
    const auto& checkbox = loginCheckbox();
    EXPECT_FALSE(checkbox.on);
    fakes.journal.clear();

    checkbox.onToggle(true);
    ASSERT_EQ(fakes.loginStart.requests.size(), 1u);
    const auto& asked = fakes.loginStart.requests[0];
    EXPECT_TRUE(asked.autostart);
    EXPECT_THAT(asked.commandLine, ElementsAre("kestrino", "--hidden"));
    EXPECT_FALSE(asked.reason.empty());
    // Refused: nothing is kept, the refusal is logged.
    fakes.loginStart.answers[0](false);
    EXPECT_THAT(fakes.log.lines, ElementsAre("The desktop refused to start Kestrino at login."));

    checkbox.onToggle(true);
    fakes.loginStart.answers[1](true);
    checkbox.onToggle(false);
    EXPECT_FALSE(fakes.loginStart.requests[2].autostart);
    // No file of its own is touched inside the sandbox; the portal writes the host's entry.
    EXPECT_THAT(fakes.journal.take(), ElementsAre("loginStart.requestBackground autostart true",
                                                  "loginStart.requestBackground autostart true",
                                                  "settings.setString LoginStart StartsAtLogin 1",
                                                  "loginStart.requestBackground autostart false"));
    fakes.loginStart.answers[2](true);
    EXPECT_EQ(fakes.settings.string("LoginStart", "StartsAtLogin"), "0");

    // A controller gone before the answer keeps nothing and crashes nothing.
    checkbox.onToggle(true);
    controller.reset();
    fakes.loginStart.answers[3](true);
    EXPECT_EQ(fakes.settings.string("LoginStart", "StartsAtLogin"), "0");
}

TEST_F(LoginStartTest, TheSandboxedCheckboxShowsTheKeptChoice) {
    fakes.loginStart.sandboxed = true;
    fakes.loginStart.entry = "[Desktop Entry]\n";  // the host's entry is not what counts
    fakes.settings.values[{"LoginStart", "StartsAtLogin"}] = "1";
    EXPECT_TRUE(loginCheckbox().on);
}

class HiddenStartTest : public ::testing::Test {
protected:
    testing::FakePlatform fakes;
};

TEST_F(HiddenStartTest, AHiddenStartRunsThePageInAnUnshownWindowThatTheNextOpeningShows) {
    fakes.application.commandLine = {"kestrino", "--hidden"};
    auto controller = std::make_shared<KestrinoApp>(fakes.platform);
    controller->startup();
    fakes.mainQueue.runUntilIdle();
    const auto launched = fakes.journal.take();
    EXPECT_THAT(launched,
                ::testing::Contains("webView.loadRequest " + NavigationPolicy::workspace()));
    EXPECT_THAT(launched, ::testing::Contains("window.setContent"));
    EXPECT_THAT(launched, ::testing::Not(::testing::Contains("window.present")));
    EXPECT_FALSE(fakes.toolkit.window->visible);
    // Sized off screen once its content is in, so the page runs at the size it will be shown at.
    const auto content = std::find(launched.begin(), launched.end(), "window.setContent");
    EXPECT_NE(std::find(content, launched.end(), "window.prepareOffScreen"), launched.end());

    // The user opens Kestrino: the same window, with the page it has run all along.
    controller->activate();
    EXPECT_THAT(fakes.journal.take(), ElementsAre("window.present"));
    EXPECT_TRUE(fakes.toolkit.window->visible);
    EXPECT_EQ(fakes.toolkit.webView->loads.size(), 1u);
}

}  // namespace
}  // namespace kestrino
