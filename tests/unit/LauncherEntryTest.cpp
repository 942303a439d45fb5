// The launcher icon: the page's badge and the downloads' progress, and who may set the badge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fakes/FakeDownload.h"
#include "page/AppBadge.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using testing::FakeDownload;
using ::testing::IsEmpty;
using Kind = AppBadge::Badge::Kind;

// An empty optional means the request is refused, while a default badge means the icon is cleared;
// the two must stay apart, as a refused request leaves the present badge alone. Matching is exact:
// lower-case words, and after "count:" nothing but digits, at least one. Leading zeros are
// accepted, and a number too large is capped rather than refused.
TEST(AppBadgeTest, ReadsOnlyTheRequestsTheScriptSends) {
    struct Case {
        std::string request;
        std::optional<AppBadge::Badge> badge;
    };
    const std::vector<Case> cases = {
        {"clear", AppBadge::Badge{}},
        {"flag", AppBadge::Badge{Kind::flag, 0}},
        {"count:3", AppBadge::Badge{Kind::count, 3}},
        {"count:0", AppBadge::Badge{}},  // zero clears, as the Badging API says
        {"count:0007", AppBadge::Badge{Kind::count, 7}},
        {"count:9007199254740991", AppBadge::Badge{Kind::count, 9007199254740991}},
        // Beyond what the launcher's signed count holds: the largest it can show.
        {"count:99999999999999999999999",
         AppBadge::Badge{Kind::count, std::numeric_limits<std::int64_t>::max()}},
        {"count:", std::nullopt},
        {"count:-1", std::nullopt},
        {"count:+1", std::nullopt},
        {"count:1.5", std::nullopt},
        {"count:1 ", std::nullopt},
        {"count: 1", std::nullopt},
        {"Count:1", std::nullopt},
        {"CLEAR", std::nullopt},
        {"", std::nullopt},
        {"3", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AppBadge::readRequest(testCase.request), testCase.badge) << testCase.request;
    }
}

// Progress is the mean over the downloads, cut down to whole percents: 0.5 and 0.25 give 0.375,
// shown as 0.37. Rounding down keeps 0.996 at 0.99, so a full bar means finished. Plain truncation
// is not enough, though: 0.29 times 100 is slightly below 29 in floating point, yet must stay
// 0.29. A value that is not a number counts as zero but still as a download, hence 0.5 for it
// beside 1.0.
TEST(AppBadgeTest, LauncherShowsTheCountAndTheMeanProgressInWholePercents) {
    struct Case {
        AppBadge::Badge badge;
        std::vector<double> downloads;
        platform::LauncherEntryState shown;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{Kind::flag, 0}, {}, {}},  // the launcher has no mark without a number
        {{Kind::count, 12}, {}, {12, std::nullopt}},
        {{}, {0.0}, {std::nullopt, 0.0}},  // a download just started shows an empty bar
        {{Kind::count, 2}, {0.5, 0.25}, {2, 0.37}},
        {{}, {0.29}, {std::nullopt, 0.29}},
        {{}, {0.996}, {std::nullopt, 0.99}},
        {{}, {1.0}, {std::nullopt, 1.0}},
        // The engine's estimate out of range, or no number at all, reads as its bound or nothing.
        {{}, {1.5, -0.5}, {std::nullopt, 0.5}},
        {{}, {std::nan(""), 1.0}, {std::nullopt, 0.5}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AppBadge::launcherState(testCase.badge, testCase.downloads), testCase.shown)
            << testing::FakeLauncherEntry::describe(testCase.shown);
    }
}

class LauncherEntryTest : public testing::LaunchedController {
protected:
    // Taking the journal empties it, so each call returns only what was sent to the launcher since
    // the one before. Entries from dialogs and the web view are dropped, which lets tests match
    // launcher updates exactly.
    std::vector<std::string> launcherCalls() {
        std::vector<std::string> calls;
        for (auto& entry : fakes.journal.take()) {
            if (entry.starts_with("launcherEntry.")) {
                calls.push_back(entry);
            }
        }
        return calls;
    }
    // Takes a download through the three steps that make it count: it starts, a destination is
    // asked for, and the save dialog is answered with a path. The name keeps the files of several
    // downloads apart.
    std::shared_ptr<FakeDownload> startSaving(const std::string& name) {
        auto download = std::make_shared<FakeDownload>(fakes.journal, name);
        controller->downloadStarted(webView(), download);
        controller->decideDestination(
            *download, std::string("report.csv"),
            platform::CompletionHandler<std::optional<std::filesystem::path>>(
                [](std::optional<std::filesystem::path>) {}));
        window().answerSave(scratch.path() / (name + ".csv"));
        return download;
    }

    testing::ScratchFolder scratch{"launcher-downloads"};
};

TEST_F(LauncherEntryTest, TheWorkspacePageSetsAndClearsTheCountOnceForEachChange) {
    webView().currentURL = NavigationPolicy::workspace() + "/channels/general";
    // Six requests, three updates. The repeated 3 is not sent again and the unknown word changes
    // nothing. The flag has no number to show, so it takes the 4 away; the final zero leads to the
    // same empty state and sends nothing. Duplicates are thus judged by what the launcher shows,
    // not by the request.
    controller->appBadgeRequested(webView(), "count:3");
    controller->appBadgeRequested(webView(), "count:3");
    controller->appBadgeRequested(webView(), "count:4");
    controller->appBadgeRequested(webView(), "nonsense");
    controller->appBadgeRequested(webView(), "flag");
    controller->appBadgeRequested(webView(), "count:0");
    EXPECT_THAT(fakes.journal.take(), ElementsAre("launcherEntry.update count 3, progress -",
                                                  "launcherEntry.update count 4, progress -",
                                                  "launcherEntry.update count -, progress -"));
}

TEST_F(LauncherEntryTest, NoOtherDocumentMayBadgeTheIcon) {
    // The view shows something else than a workspace page: an outside site, the sign-in page, a
    // blob or blank document whose maker the address does not tell, or nothing at all.
    for (const std::optional<std::string>& shown :
         {std::optional<std::string>("https://outside.example/app/kestrino"),
          std::optional<std::string>("http://" + NavigationPolicy::origin().substr(8) +
                                     "/app/kestrino"),
          std::optional<std::string>(NavigationPolicy::origin() + "/login"),
          std::optional<std::string>("blob:" + NavigationPolicy::origin() + "/4a1c"),
          std::optional<std::string>("about:blank"), std::optional<std::string>()}) {
        webView().currentURL = shown;
        controller->appBadgeRequested(webView(), "count:5");
        EXPECT_THAT(fakes.journal.take(), IsEmpty()) << shown.value_or("(none)");
    }
    // Nor a web view that is not the window's.
    testing::FakeWebView other(fakes.journal, platform::WebViewConfiguration{});
    // The address is a permitted one, so the only thing wrong is which view asks.
    other.currentURL = NavigationPolicy::workspace();
    controller->appBadgeRequested(other, "count:5");
    EXPECT_THAT(fakes.journal.take(), IsEmpty());
}

TEST_F(LauncherEntryTest, RunningDownloadsShowTheirProgressBesideTheCountUntilTheyEnd) {
    webView().currentURL = NavigationPolicy::workspace();
    controller->appBadgeRequested(webView(), "count:2");
    EXPECT_THAT(launcherCalls(), ElementsAre("launcherEntry.update count 2, progress -"));
    // The bar appears at once with the start of the download, without waiting for the first timed
    // reading.
    auto first = startSaving("first");
    EXPECT_THAT(launcherCalls(), ElementsAre("launcherEntry.update count 2, progress 0"));

    first->fraction = 0.4;
    // Read once a second, sent only when it moved.
    fakes.mainQueue.advance(std::chrono::milliseconds(999));
    EXPECT_THAT(launcherCalls(), IsEmpty());
    fakes.mainQueue.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(launcherCalls(), ElementsAre("launcherEntry.update count 2, progress 0.4"));
    // Three more readings find the same fraction and send nothing.
    fakes.mainQueue.advance(std::chrono::seconds(3));
    EXPECT_THAT(launcherCalls(), IsEmpty());

    // A new download joins the mean at zero and is sent at once: (0.4 + 0) / 2 = 0.2, so the bar
    // may move backwards.
    auto second = startSaving("second");
    EXPECT_THAT(launcherCalls(), ElementsAre("launcherEntry.update count 2, progress 0.2"));
    second->fraction = 0.6;
    // The next reading gives (0.4 + 0.6) / 2 = 0.5.
    fakes.mainQueue.advance(std::chrono::seconds(1));
    EXPECT_THAT(launcherCalls(), ElementsAre("launcherEntry.update count 2, progress 0.5"));

    // An ended download leaves the mean entirely, so the other's 0.6 stands alone.
    controller->downloadFailed(*first,
                               platform::NavigationError{platform::NavigationFailure::cancelled});
    EXPECT_THAT(launcherCalls(), ElementsAre("launcherEntry.update count 2, progress 0.6"));
    second->fraction = 1.0;
    // Although the fraction has reached 1.0, no full bar is sent: the last download is removed
    // first, and the progress disappears while the count stays.
    controller->downloadFinished(*second);
    EXPECT_THAT(launcherCalls(), ElementsAre("launcherEntry.update count 2, progress -"));
    // Nothing runs: the timer stops.
    fakes.mainQueue.advance(std::chrono::seconds(5));
    EXPECT_THAT(launcherCalls(), IsEmpty());
    // An empty queue proves more than silence would: a timer still running with nothing to report
    // would also send no updates.
    EXPECT_EQ(fakes.mainQueue.pendingCount(), 0u);
}

TEST_F(LauncherEntryTest, ADownloadNobodyChoseAPlaceForShowsNoProgress) {
    auto download = std::make_shared<FakeDownload>(fakes.journal, "refused");
    controller->downloadStarted(webView(), download);
    controller->decideDestination(*download, std::string("report.csv"),
                                  platform::CompletionHandler<std::optional<std::filesystem::path>>(
                                      [](std::optional<std::filesystem::path>) {}));
    // No path means no destination was chosen. The two seconds that follow cover two readings, so
    // a download wrongly counted would have shown up.
    window().answerSave(std::nullopt);
    fakes.mainQueue.advance(std::chrono::seconds(2));
    EXPECT_THAT(launcherCalls(), IsEmpty());
}

}  // namespace
}  // namespace kestrino
