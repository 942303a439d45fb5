// The page's alert, confirmation and file chooser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

class PageDialogsTest : public testing::LaunchedController {};

TEST_F(PageDialogsTest, AlertShowsTheMessageUnchangedAndAnswersOnceItEnds) {
    // Counts calls rather than setting a flag, so that an alert answered twice fails just as one
    // answered too early does.
    int answered = 0;
    // Markup, an entity and a line break are all in the message, so any escaping or trimming on
    // the way to the heading would show.
    const std::string message = "保存しました <b>&amp;</b>\nline two";
    controller->scriptAlert(webView(), message, platform::CompletionHandler<>([&] { ++answered; }));
    EXPECT_EQ(answered, 0);
    ASSERT_EQ(window().dialogs.size(), 1u);
    EXPECT_EQ(window().dialogs[0].alert.heading, message);
    EXPECT_EQ(window().dialogs[0].alert.body, "");
    EXPECT_THAT(window().dialogs[0].alert.buttons, IsEmpty());
    window().answerAlert(platform::AlertAnswer::firstButton);
    EXPECT_EQ(answered, 1);
    // Neither the window nor the application is brought forward.
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("window.showAlert " + message));
}

TEST_F(PageDialogsTest, ConfirmationIsTrueOnlyForTheFirstButton) {
    for (const auto& [response, expected] : std::vector<std::pair<platform::AlertAnswer, bool>>{
             {platform::AlertAnswer::firstButton, true},
             {platform::AlertAnswer::secondButton, false}}) {
        // Starts empty each round, so a confirmation that is never answered fails the false case
        // too.
        std::optional<bool> answer;
        controller->scriptConfirm(
            webView(), "削除しますか？",
            platform::CompletionHandler<bool>([&](bool confirmed) { answer = confirmed; }));
        EXPECT_THAT(window().dialogs.back().alert.buttons, ElementsAre("OK", "キャンセル"));
        // Buttons count from 0, so 1 is キャンセル and Escape answers false.
        EXPECT_EQ(window().dialogs.back().alert.escapeButton, 1u);
        window().answerAlert(response);
        EXPECT_EQ(answer, expected) << static_cast<int>(response);
    }
}

TEST_F(PageDialogsTest, FileChooserPassesItsFlagsAndTellsCancelFromAnEmptyChoice) {
    using Files = std::optional<std::vector<fs::path>>;
    struct Case {
        platform::FileChooserRequest request;
        std::string dialog;
        Files chosen;
    };
    const std::vector<Case> cases = {
        {{false}, "window.showOpenDialog", std::vector<fs::path>{"/tmp/a.png"}},
        {{true},
         "window.showOpenDialog multiple",
         std::vector<fs::path>{"/tmp/a.png", "/tmp/b.png"}},
        {{true}, "window.showOpenDialog multiple", std::nullopt},
    };
    for (const auto& testCase : cases) {
        // Each round expects exactly one entry, so those of the round before must go.
        fakes.journal.clear();
        // The outer optional says whether the completion ran, the inner one whether files were
        // chosen. A cancel leaves the outer one filled with an empty inner one; with a single
        // optional it would look like no answer at all.
        std::optional<Files> answer;
        controller->runFileChooser(
            webView(), testCase.request,
            platform::CompletionHandler<Files>([&](Files files) { answer = std::move(files); }));
        EXPECT_THAT(fakes.journal.entries(), ElementsAre(testCase.dialog));
        window().answerOpen(testCase.chosen);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, testCase.chosen);
    }
}

}  // namespace
}  // namespace kestrino
