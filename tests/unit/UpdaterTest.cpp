// The updater's checks, windows and installation, against fake transfers, files and windows on
// a virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/FakeHttpFetcher.h"
#include "fakes/FakeInstallationProbe.h"
#include "fakes/FakeSettingsStore.h"
#include "fakes/FakeSystemLog.h"
#include "fakes/FakeUpdatePackageFiles.h"
#include "fakes/FakeUpdateWindows.h"
#include "fakes/FakeWallClock.h"
#include "fakes/TestSigningKey.h"
#include "updater/FeedUpdater.h"
#include "updater/StartupUpdateCheck.h"
#include "updater/UpdateFeed.h"

namespace kestrino::update {
namespace {

using namespace std::chrono_literals;
using platform::FetchFailure;
using platform::FetchResult;
using platform::UpdateChoice;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the updater through whole sessions while the network, files, settings, windows, log and
// time are fakes. A test launches an updater, serves a signed feed, starts a check, and then moves
// it along by answering pending requests, pressing window buttons or advancing the virtual clock.
// The fakes of files, network, windows, settings and installation write to one shared journal, so
// the order of calls can be checked as well as the outcome. Those fakes last for the whole test,
// while the queue, clock and updater are replaced at each launch.
const std::string feedURL = "https://updates.example.com/kestrino/feed.json";
const std::string signatureURL = feedURL + ".sig";
const std::string packageURL = "https://downloads.example.com/kestrino_1.2.0_amd64.deb";
// Begins as every Debian package does.
const std::string package = "!<arch>\ndebian-binary   the package's bytes";

constexpr auto day = std::chrono::duration_cast<std::chrono::milliseconds>(24h);

// A result that holds text counts as a success whatever reason stands beside it: the checks below
// succeed although this one says connection.
FetchResult body(std::string text) {
    return FetchResult{std::move(text), FetchFailure::connection};
}
FetchResult failure(FetchFailure why) {
    return FetchResult{std::nullopt, why};
}

// Holds the fakes and the steps shared by the tests. The requests, answers, stored settings and
// log lines of one launch are still there in the next, so a test that launches more than once
// either counts on from them or clears them itself.
class UpdaterTest : public ::testing::Test {
protected:
    // One launch of the application: a fresh main queue and updater over the same settings.
    void launch(std::optional<std::string> version = "1.0.0",
                std::optional<std::string> publicKey = std::nullopt) {
        // The wall clock goes on from where the last launch left it.
        const auto elapsed = clock ? clock->offline + queue->now() : 0ms;
        // The old updater was handed the queue and clock that are replaced next, so it has to be
        // gone before them. The elapsed time is read above for the same reason, while both still
        // exist.
        updater.reset();
        queue = std::make_unique<testing::ManualMainQueue>();
        clock = std::make_unique<testing::FakeWallClock>(*queue);
        // Virtual time begins again with a new queue, so the time spent in earlier launches is
        // carried as an offset. After a first launch that ran for two hours, the second one begins
        // with offline at 2h and its queue at zero.
        clock->offline = elapsed;
        updater = std::make_unique<FeedUpdater>(
            UpdaterConfiguration{feedURL, publicKey.value_or(signer.publicKeyBase64()), version},
            UpdaterServices{*queue, settings, log, *clock, fetcher, files, windows, installation});
    }

    void advance(std::chrono::milliseconds by) { queue->advance(by); }

    // Starts the updater, then lets the main loop run what the start posted for later.
    bool start() {
        // The updater's start returns an error or nothing, so an empty result means that it
        // started. Work such as looking at the installation is only posted by then, and happens
        // when the queue runs.
        const bool started = !updater->start().has_value();
        queue->runUntilIdle();
        return started;
    }

    // Serves a signed feed naming this version and package, published at that time.
    void serveFeed(const std::string& version, const std::string& packageBytes = package,
                   const std::string& url = packageURL, std::int64_t published = 1'700'000'000) {
        // The package is signed by itself and that signature becomes part of the text, so the text
        // must be complete before it is signed in turn. Arguments are spliced in as they stand and
        // must need no JSON escaping.
        const std::string text = R"({"version":")" + version + R"(","published":)" +
                                 std::to_string(published) +
                                 R"(,"releaseNotes":"不具合を修正しました。","package":{"url":")" +
                                 url + R"(","size":)" + std::to_string(packageBytes.size()) +
                                 R"(,"signature":")" + signer.sign(packageBytes) + R"("}})";
        fetcher.answers[feedURL] = body(text);
        // The signature is served apart from the feed, at its own address, with the line end that
        // a file would have; decoding tolerates it. Both answers stay in place until a later call
        // replaces them.
        fetcher.answers[signatureURL] = body(signer.sign(text) + "\n");
    }

    // Counts from the beginning of the test, across launches, and keeps counting requests that
    // have been answered. A test therefore expects 1, 2, 3 as its checks follow one another.
    std::size_t feedRequests() const {
        const auto urls = fetcher.urls();
        return static_cast<std::size_t>(std::count(urls.begin(), urls.end(), feedURL));
    }

    std::optional<std::string> setting(const char* key) const {
        return settings.string("Updates", key);
    }

    // With no window open this gives a text that matches no real heading, so a comparison fails
    // readably. Tests check the heading before they reach into windows.shown, which is empty once
    // the window has closed.
    std::string heading() const { return windows.shown ? windows.shown->heading : "(closed)"; }

    // What follows the prefix in each journal entry that begins with it.
    std::vector<std::string> calls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : journal.entries()) {
            if (entry.starts_with(prefix)) {
                found.push_back(entry.substr(prefix.size()));
            }
        }
        return found;
    }
    // Matches whole entries, unlike calls(), which matches the beginning and returns the rest.
    std::size_t count(const std::string& entry) const {
        const auto& entries = journal.entries();
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    // One element for each time a window was shown or its content replaced, so the size counts the
    // states the user saw and not separate windows.
    std::vector<std::string> headings() const { return calls("window.show "); }

    // The order of the members matters. The journal comes before the fakes that are built over it,
    // and the files before the fetcher that needs them.
    testing::TestSigningKey signer;
    // Every call the updater makes of its services, in order.
    testing::Journal journal;
    testing::FakeSettingsStore settings{journal};
    testing::FakeSystemLog log;
    testing::FakeUpdatePackageFiles files{journal};
    // Takes the files as well as the journal, because a download it answers leaves the package
    // among them.
    testing::FakeHttpFetcher fetcher{journal, files};
    testing::FakeUpdateWindows windows{journal};
    testing::FakeInstallationProbe installation{journal};
    std::unique_ptr<testing::ManualMainQueue> queue;
    std::unique_ptr<testing::FakeWallClock> clock;
    // Declared last so that it is destroyed first, while the queue, clock and services it was
    // given still exist.
    std::unique_ptr<FeedUpdater> updater;
};

// Each case spoils one of feed, key and version and leaves the other two usable, so the message
// can only be about that one. The updater is built here because launch() would fill in the good
// feed address.
TEST_F(UpdaterTest, BuildWithoutFeedOrKeyOrVersionCannotStart) {
    testing::TestSigningKey other;
    const std::string key = other.publicKeyBase64();
    struct Case {
        std::string feed;
        std::string key;
        std::optional<std::string> version;
        const char* message;
    };
    // Forty characters of the key are still whole base64 groups, but they decode to 30 bytes, so
    // it is the length that is refused there and not the encoding.
    const Case cases[] = {
        {"", key, "1.0.0", "this build names no update feed"},
        {"http://updates.example.com/feed.json", key, "1.0.0",
         "the update feed address is not https"},
        {feedURL, "", "1.0.0", "this build carries no update public key"},
        {feedURL, key.substr(0, 40), "1.0.0",
         "the update public key is not the base64 of a 32-byte Ed25519 key"},
        {feedURL, key, std::nullopt, "this build carries no numeric version to compare with"},
        {feedURL, key, "1.0.0~beta", "this build carries no numeric version to compare with"},
    };
    for (const auto& c : cases) {
        // Declared ahead of the updater, so that the queue and clock outlive it at the end of each
        // round.
        testing::ManualMainQueue idle;
        testing::FakeWallClock wallClock(idle);
        FeedUpdater unconfigured(
            UpdaterConfiguration{c.feed, c.key, c.version},
            UpdaterServices{idle, settings, log, wallClock, fetcher, files, windows, installation});
        const auto error = unconfigured.start();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message, c.message);
        // After a failed start a quiet check is ignored without a trace: no session, no timer, no
        // request. Only a check the user asks for tells that something is missing.
        unconfigured.checkForUpdatesInBackground();
        EXPECT_FALSE(unconfigured.sessionInProgress());
        EXPECT_EQ(idle.pendingCount(), 0u);
        EXPECT_THAT(fetcher.requests, IsEmpty());

        // Asked by the user, it says it cannot check.
        unconfigured.checkForUpdates();
        EXPECT_EQ(heading(), "アップデートを確認できませんでした");
        EXPECT_THAT(windows.shown->body, HasSubstr("設定されていません"));
        EXPECT_TRUE(unconfigured.sessionInProgress());
        EXPECT_TRUE(windows.press(UpdateChoice::close));
        EXPECT_FALSE(unconfigured.sessionInProgress());
    }
    EXPECT_THAT(fetcher.requests, IsEmpty());
    EXPECT_THAT(calls("files."), IsEmpty());
}

TEST_F(UpdaterTest, LaunchChecksQuietlyAndSetsOneTimerForADayLater) {
    launch();
    serveFeed("1.0.0");
    StartupUpdateCheck startup;

    EXPECT_FALSE(startup.start(*updater).has_value());

    // Nothing is looked at, removed or asked of the network until the launch has shown the
    // window.
    EXPECT_THAT(journal.entries(), IsEmpty());
    queue->runUntilIdle();
    // The order is the point: leftovers are removed and the installation is looked at before
    // anything is fetched. The time of the check is stored before the request goes out, so a check
    // that fails still counts as the day's check.
    EXPECT_THAT(journal.take(),
                ElementsAre("files.removeEarlierDownloads", "installation.look",
                            "settings.setString Updates last-check 1700000000",
                            "fetch " + feedURL + " at most " + std::to_string(maxFeedBytes)));
    EXPECT_TRUE(updater->sessionInProgress());
    // Two answers from one call, because the signature is asked for only when the feed has
    // arrived. The feed's time is stored after the signature, once the feed has been accepted.
    EXPECT_EQ(fetcher.answerPending(), 2);
    // A quiet check that finds nothing shows nothing.
    EXPECT_THAT(journal.take(), ElementsAre("fetch " + signatureURL + " at most " +
                                                std::to_string(maxFeedSignatureBytes),
                                            "settings.setString Updates newest-feed 1700000000"));
    EXPECT_FALSE(updater->sessionInProgress());
    EXPECT_EQ(queue->pendingCount(), 1u);

    // One second short of the day nothing may happen, and the next second brings the check. The
    // stored time moves from 1700000000 to 1700086400.
    advance(day - 1s);
    EXPECT_EQ(feedRequests(), 1u);
    advance(1s);
    EXPECT_EQ(feedRequests(), 2u);
    EXPECT_EQ(setting("last-check"), std::to_string(1'700'000'000 + 24 * 3600));
    fetcher.answerPending();
    advance(day);
    EXPECT_EQ(feedRequests(), 3u);
    fetcher.answerPending();
    EXPECT_EQ(queue->pendingCount(), 1u) << "one timer, nothing polls";
    EXPECT_THAT(headings(), IsEmpty());
    EXPECT_THAT(log.lines, IsEmpty());
}

// The next check is counted from the stored time of the last one and not from the launch, so
// restarting the application neither hurries it nor puts it off.
TEST_F(UpdaterTest, TheDaySpansLaunches) {
    launch();
    serveFeed("1.0.0");
    ASSERT_TRUE(start());
    updater->checkForUpdatesInBackground();
    fetcher.answerPending();

    // Twenty hours later, a launch with automatic checks off: nothing is checked or set.
    advance(2h);
    settings.setString("Updates", "automatic-checks", "false");
    launch();
    // Time that passes while the application is closed: it moves the wall clock but no queue, so
    // no timer can fire in it. With the 2h carried over by launch() it makes the twenty hours, and
    // it must be added before the start reads the clock.
    clock->offline += 18h;
    ASSERT_TRUE(start());
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    EXPECT_EQ(queue->pendingCount(), 0u);

    // Turned on, the next check comes a day after the last one: in four hours.
    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(setting("automatic-checks"), "true");
    EXPECT_EQ(queue->pendingCount(), 1u);
    advance(4h - 1s);
    EXPECT_EQ(feedRequests(), 1u);
    advance(1s);
    EXPECT_EQ(feedRequests(), 2u);
}

// Three states of the stored time: absent, ahead of the clock, and unreadable. No feed is set up,
// because the test counts requests and does not care what a check finds.
TEST_F(UpdaterTest, WithoutAnEarlierCheckOrWithOneInTheFutureTheDayCountsFromNow) {
    settings.setString("Updates", "automatic-checks", "false");
    launch();
    ASSERT_TRUE(start());
    updater->setAutomaticallyChecksForUpdates(true);
    queue->runUntilIdle();
    EXPECT_EQ(feedRequests(), 1u) << "never checked: turning checks on checks now";
    fetcher.answerPending();

    // The clock was set back a year: the stored time lies ahead and must not stop the checks.
    settings.setString("Updates", "last-check", std::to_string(1'700'000'000 + 365 * 24 * 3600));
    launch();
    ASSERT_TRUE(start());
    // Counted from the stored time, the next check would be a year and a day away. A single day
    // must be enough.
    advance(day);
    EXPECT_EQ(feedRequests(), 2u);

    // An unreadable time counts as none.
    settings.setString("Updates", "last-check", "soon");
    settings.setString("Updates", "automatic-checks", "false");
    // Automatic checks were turned off again just before this launch, so it is turning them on,
    // and not the start, that brings the third request.
    launch();
    ASSERT_TRUE(start());
    updater->setAutomaticallyChecksForUpdates(true);
    queue->runUntilIdle();
    EXPECT_EQ(feedRequests(), 3u);
}

TEST_F(UpdaterTest, AutomaticChecksOffMeansNoPeriodicCheck) {
    launch();
    EXPECT_TRUE(updater->automaticallyChecksForUpdates()) << "on until the user says otherwise";
    serveFeed("1.0.0");
    ASSERT_TRUE(start());
    updater->checkForUpdatesInBackground();
    fetcher.answerPending();
    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(setting("automatic-checks"), "false");

    // Three days and not one, so that a timer wrongly set again after the first day would show up
    // too.
    advance(3 * day);
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(queue->pendingCount(), 0u) << "the timer lapsed and was not set again";

    // The choice is kept across launches.
    launch();
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    ASSERT_TRUE(start());
    EXPECT_EQ(queue->pendingCount(), 0u);
    advance(3 * day);
    EXPECT_EQ(feedRequests(), 1u);

    // The user may still ask.
    updater->checkForUpdates();
    EXPECT_EQ(feedRequests(), 2u);
}

// The skipped version is a filter on quiet announcements alone. It is compared as a version, so
// "1.2" is covered by a stored "1.2.0", and it does not hold back what the user asks for.
TEST_F(UpdaterTest, QuietCheckAnnouncesANewerVersionUntilItIsSkipped) {
    launch();
    serveFeed("1.2.0");
    ASSERT_TRUE(start());
    updater->checkForUpdatesInBackground();
    fetcher.answerPending();

    ASSERT_EQ(heading(), "アップデートがあります");
    EXPECT_THAT(windows.shown->body, HasSubstr("1.2.0"));
    EXPECT_THAT(windows.shown->body, HasSubstr("1.0.0"));
    EXPECT_EQ(windows.shown->releaseNotes, "不具合を修正しました。");
    ASSERT_EQ(windows.shown->buttons.size(), 3u);
    EXPECT_EQ(windows.shown->buttons[0].label, "このバージョンをスキップ");
    EXPECT_EQ(windows.shown->buttons[1].label, "後で");
    EXPECT_EQ(windows.shown->buttons[2].label, "インストール");
    EXPECT_TRUE(windows.shown->buttons[2].suggested);
    EXPECT_TRUE(updater->sessionInProgress()) << "until its window closes";

    // While the announcement is open, the daily check waits for it.
    advance(day);
    // The session lasts until the window closes and only one runs at a time, so the check that
    // falls due meanwhile makes no request.
    EXPECT_EQ(feedRequests(), 1u);

    EXPECT_TRUE(windows.press(UpdateChoice::skipVersion));
    EXPECT_EQ(setting("skipped-version"), "1.2.0");
    EXPECT_FALSE(windows.shown);
    EXPECT_FALSE(updater->sessionInProgress());

    // The same version again, written another way: nothing is shown.
    serveFeed("1.2");
    // The feeds in this test share serveFeed's default time. A feed published at the same moment
    // as the newest one kept is still taken; only an earlier one is refused.
    updater->checkForUpdatesInBackground();
    fetcher.answerPending();
    // Still the one heading of the first announcement, since the journal has not been cleared.
    EXPECT_EQ(headings().size(), 1u);
    EXPECT_FALSE(updater->sessionInProgress());

    // Asked by the user, the skipped version is shown all the same.
    updater->checkForUpdates();
    fetcher.answerPending();
    EXPECT_EQ(heading(), "アップデートがあります");
    EXPECT_TRUE(windows.press(UpdateChoice::later));
    // Choosing later neither clears nor replaces the stored version.
    EXPECT_EQ(setting("skipped-version"), "1.2.0");

    // A later version than the skipped one is announced.
    serveFeed("1.3.0");
    updater->checkForUpdatesInBackground();
    fetcher.answerPending();
    EXPECT_EQ(heading(), "アップデートがあります");
    EXPECT_THAT(windows.shown->body, HasSubstr("1.3.0"));
    // Closing the window without choosing ends the session as a button does, and stores nothing
    // about 1.3.0.
    windows.dismiss();
    EXPECT_FALSE(updater->sessionInProgress());
    EXPECT_EQ(setting("skipped-version"), "1.2.0");
}

TEST_F(UpdaterTest, UserCheckReportsUpToDateOrNewer) {
    launch("1.10.0");
    ASSERT_TRUE(start());
    // Against 1.10.0 these are the same version, an older one that would sort as newer if compared
    // as text, and the same version with its last zero left out.
    for (const char* version : {"1.10.0", "1.9.9", "1.10"}) {
        serveFeed(version);
        updater->checkForUpdates();
        // The busy window is up before any answer has come, so the user sees at once that the
        // check is running.
        EXPECT_EQ(heading(), "アップデートを確認しています…");
        EXPECT_TRUE(windows.shown->busy);
        EXPECT_TRUE(updater->sessionInProgress());
        fetcher.answerPending();
        EXPECT_EQ(heading(), "Kestrino は最新です") << version;
        EXPECT_THAT(windows.shown->body, HasSubstr("1.10.0"));
        EXPECT_TRUE(updater->sessionInProgress()) << "until its window closes";
        EXPECT_TRUE(windows.press(UpdateChoice::close));
        EXPECT_FALSE(updater->sessionInProgress());
    }
    serveFeed("1.10.1");
    updater->checkForUpdates();
    fetcher.answerPending();
    EXPECT_EQ(heading(), "アップデートがあります");
}

TEST_F(UpdaterTest, FailuresAreShownOnlyWhenTheUserAsked) {
    testing::TestSigningKey stranger;
    // The size of 5 is the length of "12345". No case pairs this whole text with its own
    // signature, so the published time of 1, which would be far too old, is not what fails here.
    const std::string good =
        R"({"version":"1.2.0","published":1,"releaseNotes":"","package":{"url":")" + packageURL +
        R"(","size":5,"signature":")" + signer.sign("12345") + R"("}})";
    struct Case {
        const char* name;
        FetchResult feed;
        FetchResult signature;
        const char* body;
    };
    // Where the feed itself fails, the signature's answer is a filler, as it is asked for only
    // after the feed has arrived. A missing or oversized signature is reported like a wrong one,
    // while a lost connection is reported as such at either step. The last three cases carry a
    // valid signature, so it is their content that is refused.
    const Case cases[] = {
        {"no connection", failure(FetchFailure::connection), body(""), "接続できませんでした"},
        {"feed missing", failure(FetchFailure::status), body(""), "見つかりませんでした"},
        {"feed too large", failure(FetchFailure::tooLarge), body(""), "正しくありません"},
        {"unsigned", body(good), failure(FetchFailure::status), "正しくありません"},
        {"signature too large", body(good), failure(FetchFailure::tooLarge), "正しくありません"},
        {"signature unreachable", body(good), failure(FetchFailure::connection),
         "接続できませんでした"},
        {"signed by another key", body(good), body(stranger.sign(good)), "正しくありません"},
        {"signature of other bytes", body(good), body(signer.sign(good + " ")), "正しくありません"},
        {"signature garbage", body(good), body("not a signature"), "正しくありません"},
        {"empty signature", body(good), body(""), "正しくありません"},
        {"malformed but signed", body("{\"version\":1}"), body(signer.sign("{\"version\":1}")),
         "正しくありません"},
        {"truncated but signed", body(good.substr(0, 40)), body(signer.sign(good.substr(0, 40))),
         "正しくありません"},
        {"empty but signed", body(""), body(signer.sign("")), "正しくありません"},
    };
    launch();
    ASSERT_TRUE(start());
    // The start has removed earlier downloads, which is an entry beginning with "files."; left in
    // place it would fail the check for such calls in the first round.
    journal.clear();
    for (const auto& c : cases) {
        fetcher.answers[feedURL] = c.feed;
        fetcher.answers[signatureURL] = c.signature;

        log.lines.clear();
        // The same failure is met twice: first by a quiet check, which ends at once and leaves one
        // log line, then by the user's check, whose session stays open until its window is closed.
        updater->checkForUpdatesInBackground();
        fetcher.answerPending();
        EXPECT_FALSE(updater->sessionInProgress()) << c.name;
        EXPECT_THAT(headings(), IsEmpty()) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_THAT(log.lines[0], HasSubstr("Kestrino's update check failed: ")) << c.name;

        updater->checkForUpdates();
        fetcher.answerPending();
        EXPECT_EQ(heading(), "アップデートを確認できませんでした") << c.name;
        EXPECT_THAT(windows.shown->body, HasSubstr(c.body)) << c.name;
        EXPECT_TRUE(updater->sessionInProgress()) << c.name;
        windows.dismiss();
        EXPECT_FALSE(updater->sessionInProgress()) << c.name;
        EXPECT_THAT(calls("files."), IsEmpty()) << c.name;
        journal.clear();
    }
}

// The time of the newest accepted feed is stored and acts as a floor for later ones. Without it,
// an old feed with its valid signature could be served again and be believed.
TEST_F(UpdaterTest, AFeedPublishedBeforeOneReadEarlierIsAFailedCheck) {
    launch();
    // The clock where these feeds are new.
    clock->offline = std::chrono::seconds(2'000'000'000 - 1'700'000'000);
    // The fake clock begins at 1700000000, and a feed dated more than a day ahead of it is
    // refused. Moving it on by 300000000 seconds makes these feeds current, and launch() carries
    // the offset into the second launch.
    ASSERT_TRUE(start());
    serveFeed("1.2.0", package, packageURL, 2'000'000'000);
    updater->checkForUpdates();
    fetcher.answerPending();
    EXPECT_EQ(heading(), "アップデートがあります");
    EXPECT_EQ(setting("newest-feed"), "2000000000");
    windows.dismiss();

    // Signed but older, even announcing a newer version: refused, quietly or not.
    serveFeed("1.3.0", package, packageURL, 1'999'999'999);
    log.lines.clear();
    // The feed is earlier by one second, the smallest step there is, and offers a higher version,
    // so nothing but its time can be the reason for refusal.
    updater->checkForUpdatesInBackground();
    fetcher.answerPending();
    EXPECT_FALSE(updater->sessionInProgress());
    EXPECT_THAT(log.lines, ElementsAre(HasSubstr("published before one read earlier")));
    updater->checkForUpdates();
    fetcher.answerPending();
    EXPECT_EQ(heading(), "アップデートを確認できませんでした");
    EXPECT_THAT(windows.shown->body, HasSubstr("以前のものより古い"));
    windows.dismiss();
    // A refused feed leaves the stored time as it was.
    EXPECT_EQ(setting("newest-feed"), "2000000000");

    // The same feed again is as good as before; the newest time is kept across launches.
    launch();
    ASSERT_TRUE(start());
    serveFeed("1.2.0", package, packageURL, 2'000'000'000);
    updater->checkForUpdates();
    fetcher.answerPending();
    EXPECT_EQ(heading(), "アップデートがあります");
    windows.dismiss();
    serveFeed("1.0.0", package, packageURL, 2'000'000'500);
    // This feed lies 500 seconds ahead of the clock, well within the day allowed, so it is taken
    // and raises the stored time.
    updater->checkForUpdates();
    fetcher.answerPending();
    EXPECT_EQ(heading(), "Kestrino は最新です");
    EXPECT_EQ(setting("newest-feed"), "2000000500");
}

TEST_F(UpdaterTest, AFeedDatedAheadIsRefusedAndAMonthOldOneIsOutOfDate) {
    // The time at which the fake clock begins. No case advances the queue, so the offset that
    // launch() carries over stays at zero and the dates below hold for each round.
    constexpr std::int64_t now = 1'700'000'000;
    constexpr std::int64_t days = 24 * 3600;
    struct Case {
        const char* name;
        std::int64_t published;
        const char* heading;  // of the user's check; the quiet check shows nothing on failure
        const char* body;
        const char* log;
    };
    // Both limits are inclusive and tested to the second: 1700086400 is taken and 1700086401
    // refused, 1697408000 is taken and 1697407999 refused. A null log marks the cases that are
    // taken.
    const Case cases[] = {
        {"a day ahead", now + days, "アップデートがあります", "1.2.0", nullptr},
        {"further ahead", now + days + 1, "アップデートを確認できませんでした",
         "受け取ったアップデート情報が正しくありません", "dated more than a day ahead"},
        {"years ahead", now + 3650 * days, "アップデートを確認できませんでした",
         "受け取ったアップデート情報が正しくありません", "dated more than a day ahead"},
        {"30 days old", now - 30 * days, "アップデートがあります", "1.2.0", nullptr},
        {"older", now - 30 * days - 1, "アップデートを確認できませんでした",
         "アップデート情報が古くなっています。しばらくしてからもう一度お試しください。",
         "published more than 30 days ago"},
        {"years old", 1, "アップデートを確認できませんでした",
         "アップデート情報が古くなっています。", "published more than 30 days ago"},
    };
    for (const auto& c : cases) {
        // The stored newest time has to go between cases. Kept from the feed a day ahead, it would
        // refuse the one that is 30 days old for being earlier, and not let its age be judged.
        settings.values.clear();
        log.lines.clear();
        journal.clear();
        launch();
        ASSERT_TRUE(start());
        serveFeed("1.2.0", package, packageURL, c.published);

        updater->checkForUpdatesInBackground();
        fetcher.answerPending();
        if (c.log) {
            EXPECT_FALSE(updater->sessionInProgress()) << c.name;
            EXPECT_THAT(headings(), IsEmpty()) << c.name;
            EXPECT_THAT(log.lines, ElementsAre(HasSubstr(c.log))) << c.name;
        } else {
            EXPECT_EQ(heading(), c.heading) << c.name;
            windows.dismiss();
        }
        // The same feed a second time. If it was taken before, its time now equals the stored one,
        // which is no reason to refuse it.
        updater->checkForUpdates();
        fetcher.answerPending();
        EXPECT_EQ(heading(), c.heading) << c.name;
        EXPECT_THAT(windows.shown->body, HasSubstr(c.body)) << c.name;
        windows.dismiss();
        // Only a feed that was taken is remembered as the newest.
        EXPECT_EQ(setting("newest-feed"),
                  c.log ? std::nullopt : std::optional(std::to_string(c.published)))
            << c.name;
    }

    // A feed from years ahead locks out nothing: the genuine one after it is taken, and so is
    // one after a newest time that an earlier build kept from such a feed.
    for (const bool keptByAnEarlierBuild : {false, true}) {
        settings.values.clear();
        launch();
        ASSERT_TRUE(start());
        if (keptByAnEarlierBuild) {
            // Written straight into the settings, because a feed with such a date is refused and
            // can no longer put it there.
            settings.setString("Updates", "newest-feed", std::to_string(now + 3650 * days));
        } else {
            serveFeed("9.0.0", package, packageURL, now + 3650 * days);
            updater->checkForUpdatesInBackground();
            fetcher.answerPending();
        }
        serveFeed("1.2.0", package, packageURL, now);
        updater->checkForUpdates();
        fetcher.answerPending();
        EXPECT_EQ(heading(), "アップデートがあります") << keptByAnEarlierBuild;
        EXPECT_THAT(windows.shown->body, HasSubstr("1.2.0"));
        // Here the stored time goes down, from ten years ahead to the present. A stored time that
        // far in the future is not honoured as a floor, or it would shut out genuine feeds for
        // years.
        EXPECT_EQ(setting("newest-feed"), std::to_string(now));
        windows.dismiss();
    }
}

// Updates are offered only where a Debian package owns the application. In other installations the
// quiet side does nothing but write one log line, and the user's check explains which way to
// update applies.
TEST_F(UpdaterTest, StandsAsideUnlessADebianPackageInstalledIt) {
    struct Case {
        platform::Installation kind;
        const char* log;
        const char* body;
    };
    const Case cases[] = {
        {platform::Installation::flatpak, "inside a Flatpak", "Flatpak から行ってください"},
        {platform::Installation::unpackaged, "from a path no Debian package owns",
         "Debian パッケージからインストールされていない"},
    };
    for (const auto& c : cases) {
        installation.kind = c.kind;
        journal.clear();
        log.lines.clear();
        launch();
        // A newer version is on offer, so the silence below comes from the kind of installation
        // and not from a lack of news.
        serveFeed("1.2.0");
        StartupUpdateCheck startup;
        EXPECT_FALSE(startup.start(*updater).has_value()) << c.log;
        // Looking is put off until the main loop runs, so it does not hold up the launch.
        EXPECT_EQ(count("installation.look"), 0u) << "looked at during the launch";
        queue->runUntilIdle();
        EXPECT_EQ(count("installation.look"), 1u);
        EXPECT_THAT(log.lines, ElementsAre(HasSubstr(c.log)));
        EXPECT_EQ(queue->pendingCount(), 0u) << "no timer";
        advance(2 * day);
        EXPECT_THAT(fetcher.requests, IsEmpty());

        // The user's check says why, and asks nothing of the network.
        updater->checkForUpdates();
        EXPECT_EQ(heading(), "アップデートを確認できませんでした");
        EXPECT_THAT(windows.shown->body, HasSubstr(c.body));
        EXPECT_TRUE(windows.press(UpdateChoice::close));
        EXPECT_THAT(fetcher.requests, IsEmpty());
        // Still one: the user's check uses what the start found and does not look again.
        EXPECT_EQ(count("installation.look"), 1u);
    }

    // Without a start (--skip-updates), the user's check looks at the installation itself.
    journal.clear();
    launch();
    // This updater was never started, so it has no earlier finding to use. The kind is still
    // unpackaged from the last case above.
    updater->checkForUpdates();
    EXPECT_EQ(count("installation.look"), 1u);
    EXPECT_THAT(windows.shown->body, HasSubstr("Debian パッケージからインストールされていない"));
    EXPECT_THAT(fetcher.requests, IsEmpty());
}

TEST_F(UpdaterTest, UserCheckJoinsAQuietCheckUnderWayAndOnlyOneRuns) {
    launch();
    serveFeed("1.0.0");
    ASSERT_TRUE(start());
    updater->checkForUpdatesInBackground();
    updater->checkForUpdatesInBackground();
    EXPECT_EQ(feedRequests(), 1u);

    // The user's check takes over the one under way: it gains a window, but no second request goes
    // out, and its result is then shown like that of any check the user began.
    updater->checkForUpdates();
    EXPECT_EQ(heading(), "アップデートを確認しています…");
    EXPECT_EQ(feedRequests(), 1u);
    fetcher.answerPending();
    EXPECT_EQ(heading(), "Kestrino は最新です");

    // Asking again while its window is open brings the same window forward.
    updater->checkForUpdates();
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(heading(), "Kestrino は最新です");
    // The checking window, the result, and the same result shown again when it was brought
    // forward.
    EXPECT_EQ(headings().size(), 3u);
}

// Cancelling sets a flag for the transfer but cannot call back a completion already on its way.
// The updater must therefore cope with answers for a session that has ended, and even with answers
// that come after its own destruction.
TEST_F(UpdaterTest, ClosingTheWindowDuringACheckCancelsIt) {
    launch();
    ASSERT_TRUE(start());
    updater->checkForUpdates();
    ASSERT_EQ(fetcher.requests.size(), 1u);
    EXPECT_FALSE(*fetcher.requests[0].cancelled);

    EXPECT_TRUE(windows.press(UpdateChoice::cancel));
    EXPECT_FALSE(updater->sessionInProgress());
    EXPECT_TRUE(*fetcher.requests[0].cancelled);
    EXPECT_FALSE(windows.shown);

    // The cancelled transfer's completion still comes; it changes nothing.
    serveFeed("1.2.0");
    // The late answer is a good feed with a newer version. If it were not ignored, its signature
    // would be requested and an announcement would follow.
    fetcher.answerPending();
    EXPECT_FALSE(windows.shown);
    EXPECT_FALSE(updater->sessionInProgress());
    EXPECT_EQ(fetcher.requests.size(), 1u);

    // An updater that is gone ignores what arrives after it.
    updater->checkForUpdates();
    updater.reset();
    EXPECT_TRUE(*fetcher.requests[1].cancelled);
    // One answer is still pending, and its completion runs with no updater left. It must not touch
    // the destroyed object.
    EXPECT_EQ(fetcher.answerPending(), 1);
    EXPECT_EQ(count("window.close"), 2u) << "its window went with it";
}

// Adds the path from an announcement to a downloaded package, so that the tests differ only in
// what the package address delivers.
class UpdaterInstallTest : public UpdaterTest {
protected:
    // A quiet check announces 1.2.0; the user presses Install.
    void announceAndInstall(const std::string& served, const std::string& signedBytes) {
        launch();
        // The feed states the size and signature of signedBytes, while the package address
        // delivers served. Passing two different values gives a tampered, shortened or overlong
        // download; passing the same one gives a package that matches its feed.
        serveFeed("1.2.0", signedBytes);
        fetcher.answers[packageURL] = body(served);
        ASSERT_TRUE(start());
        updater->checkForUpdatesInBackground();
        fetcher.answerPending();
        ASSERT_EQ(heading(), "アップデートがあります");
        // Leaves in the journal only what pressing the button causes.
        journal.clear();
        ASSERT_TRUE(windows.press(UpdateChoice::install));
        EXPECT_EQ(heading(), "アップデートをダウンロードしています…");
        EXPECT_TRUE(updater->sessionInProgress());
        // The download is capped at the size the signed feed states, so the server cannot send
        // more than was announced.
        EXPECT_THAT(journal.take(),
                    ElementsAre("window.show アップデートをダウンロードしています…",
                                "download " + packageURL + " as kestrino_1.2.0_amd64.deb at most " +
                                    std::to_string(signedBytes.size())));
        fetcher.answerPending();
    }

    // Where the downloaded package was written.
    std::string downloaded() const {
        // The number is the download's place among all requests so far. In a first session the
        // feed is 0, the signature 1 and the package 2. It holds only while the download is the
        // latest request, so call this before another check begins.
        return "/cache/kestrino/updates/" + std::to_string(fetcher.requests.size() - 1) +
               "-kestrino_1.2.0_amd64.deb";
    }
};

TEST_F(UpdaterInstallTest, VerifiedPackageGoesToTheInstaller) {
    announceAndInstall(package, package);

    // Handed over as it is; the installer reads it after us.
    EXPECT_THAT(journal.take(),
                ElementsAre("files.openWithInstaller " + downloaded(), "window.close"));
    // The file must stay where it is after the session has ended; removing earlier downloads is
    // part of a later start.
    EXPECT_TRUE(files.files.count(downloaded()));
    EXPECT_FALSE(windows.shown);
    EXPECT_FALSE(updater->sessionInProgress()) << "the hand-off ends the session";
}

TEST_F(UpdaterInstallTest, PackageThatDoesNotVerifyIsDeletedAndNeverOpened) {
    std::string tampered = package;
    // One changed bit keeps the length, so the size still matches the feed and only the signature
    // can give it away.
    tampered.back() ^= 0x20;
    announceAndInstall(tampered, package);

    // The file is gone before the window says so, and no call to the installer comes between.
    EXPECT_THAT(journal.take(), ElementsAre("files.remove " + downloaded(),
                                            "window.show インストールできませんでした"));
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(heading(), "インストールできませんでした");
    EXPECT_THAT(windows.shown->body, HasSubstr("署名を確認できなかった"));
    EXPECT_TRUE(updater->sessionInProgress());
    EXPECT_TRUE(windows.press(UpdateChoice::close));
    EXPECT_FALSE(updater->sessionInProgress());
}

TEST_F(UpdaterInstallTest, OnlyADebianPackageIsInstalled) {
    // Named otherwise: never downloaded.
    for (const char* name : {"update.sh", "org.example.desktop", "kestrino_1.2.0_amd64.deb.sh",
                             "kestrino_1.2.0_amd64.DEB"}) {
        const std::string url = std::string("https://downloads.example.com/") + name;
        launch();
        serveFeed("1.2.0", package, url);
        // The bytes are a genuine, signed package, so the name alone is the reason for refusal.
        fetcher.answers[url] = body(package);
        ASSERT_TRUE(start());
        updater->checkForUpdates();
        fetcher.answerPending();
        ASSERT_EQ(heading(), "アップデートがあります") << name;
        const auto requests = fetcher.requests.size();
        ASSERT_TRUE(windows.press(UpdateChoice::install));
        // Compared with the count before the press: the name is judged first, and no transfer
        // begins.
        EXPECT_EQ(fetcher.requests.size(), requests) << name;
        EXPECT_EQ(heading(), "インストールできませんでした") << name;
        EXPECT_THAT(windows.shown->body, HasSubstr("Debian パッケージではないため")) << name;
        windows.dismiss();
    }
    EXPECT_THAT(calls("files.openWithInstaller "), IsEmpty());

    // Named as one, signed, but not one: deleted, never opened.
    for (const std::string& served :
         {std::string("#!/bin/sh\necho updated\n"), std::string("!<arch>\nnot-debian"),
          std::string("!<arch>\ndebian-binar")}) {
        // Served and signed bytes are the same here, so size and signature pass and the check of
        // the content decides. The last sample stops one letter short of "debian-binary", which
        // shows that the whole beginning is compared.
        announceAndInstall(served, served);
        EXPECT_THAT(calls("files."), ElementsAre("remove " + downloaded())) << served;
        EXPECT_TRUE(files.files.empty()) << served;
        EXPECT_EQ(heading(), "インストールできませんでした");
        EXPECT_THAT(windows.shown->body,
                    HasSubstr("Debian パッケージではなかったため、ファイルを削除"));
        EXPECT_THAT(log.lines.back(), HasSubstr("not a Debian package"));
        windows.dismiss();
    }
}

TEST_F(UpdaterInstallTest, ShortOrFailedDownloadsAndAFailedHandOffAreReported) {
    // Cut short: removed, never opened.
    announceAndInstall(package.substr(0, 5), package);
    // Five bytes arrive where the feed promised more. This is reported as a failed download and
    // not as a bad signature, so the user is told what went wrong.
    EXPECT_THAT(calls("files."), ElementsAre("remove " + downloaded()));
    EXPECT_EQ(heading(), "ダウンロードできませんでした");
    windows.dismiss();

    // Longer than the feed says: the transfer stops at the size.
    announceAndInstall(package + "x", package);
    // One byte too many is enough to fail. What counts is that no file remains, whoever removed
    // it.
    EXPECT_THAT(calls("files.openWithInstaller "), IsEmpty());
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(heading(), "ダウンロードできませんでした");
    windows.dismiss();

    // No installer for it: the verified file is removed too.
    files.installerOpens = false;
    announceAndInstall(package, package);
    // The order shows that the file is removed only after the installer has been tried.
    EXPECT_THAT(calls("files."),
                ElementsAre("openWithInstaller " + downloaded(), "remove " + downloaded()));
    EXPECT_EQ(heading(), "インストールできませんでした");
    EXPECT_THAT(windows.shown->body, HasSubstr("インストーラーを開けませんでした"));
    windows.dismiss();
    EXPECT_FALSE(updater->sessionInProgress());
}

TEST_F(UpdaterInstallTest, ADownloadPastItsDeadlineFailsAndLeavesNoFile) {
    // The deadline follows the size: two minutes, and a second for every 32 KiB begun.
    struct Case {
        std::string bytes;
        std::chrono::seconds deadline;
        bool finishedMeanwhile;  // the transfer had its file before the cancellation reached it
    };
    // The first package is far below 32 KiB, so one block is begun: 120 + 1 = 121 seconds. The
    // second is 1 MiB and one byte, which is 32 full blocks and the start of another: 120 + 33 =
    // 153. The third repeats the first size with a transfer that completes late.
    const Case cases[] = {
        {package, 121s, false},
        {package + std::string(1024 * 1024 + 1 - package.size(), 'x'), 153s, false},
        {package, 121s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deadline.count());
        launch();
        serveFeed("1.2.0", c.bytes);
        ASSERT_TRUE(start());
        updater->checkForUpdates();
        fetcher.answerPending();
        ASSERT_TRUE(windows.press(UpdateChoice::install));
        // Only a download names a file, so this confirms that the latest request is the package
        // and not the feed or its signature.
        ASSERT_TRUE(fetcher.requests.back().fileName.has_value());
        const auto& transfer = fetcher.requests.back();
        log.lines.clear();
        journal.clear();

        // Stalled, or trickling: nothing arrives in time.
        advance(c.deadline - 1ms);
        EXPECT_EQ(heading(), "アップデートをダウンロードしています…");
        EXPECT_FALSE(*transfer.cancelled);
        advance(1ms);
        EXPECT_TRUE(*transfer.cancelled);
        EXPECT_EQ(heading(), "ダウンロードできませんでした");
        EXPECT_THAT(windows.shown->body, HasSubstr("時間がかかりすぎたため、中止しました"));
        EXPECT_THAT(log.lines, ElementsAre("Kestrino stopped downloading an update: it took "
                                           "longer than the " +
                                           std::to_string(c.deadline.count()) +
                                           " seconds allowed for its size."));
        EXPECT_TRUE(updater->sessionInProgress()) << "until its window closes";

        // What the cancelled transfer reports after that changes nothing, and leaves no file.
        if (c.finishedMeanwhile) {
            const std::string path = "/cache/kestrino/updates/late-kestrino_1.2.0_amd64.deb";
            files.files[path] = std::vector<unsigned char>(c.bytes.begin(), c.bytes.end());
            // Plays the race by hand. The completion is taken out of the request and the request
            // is noted as answered, so the fake does not answer it a second time. It is then
            // called with a finished file, which the updater must remove even though it gave up on
            // the download.
            auto completion = std::exchange(fetcher.requests.back().downloaded, nullptr);
            fetcher.answeredIndexes.push_back(fetcher.requests.size() - 1);
            completion(platform::DownloadResult{path, FetchFailure::connection});
            EXPECT_THAT(calls("files."), ElementsAre("remove " + path));
        } else {
            // Here the transfer is answered only after its cancellation: the completion comes, but
            // it brings no file, so there is nothing to remove.
            fetcher.answers[packageURL] = body(c.bytes);
            EXPECT_EQ(fetcher.answerPending(), 1);
            EXPECT_THAT(calls("files."), IsEmpty());
        }
        EXPECT_TRUE(files.files.empty());
        EXPECT_EQ(heading(), "ダウンロードできませんでした");
        // Only the failure itself, as the journal was cleared after the download window appeared.
        // The late completion must not show a second window.
        EXPECT_EQ(headings().size(), 1u);
        EXPECT_TRUE(windows.press(UpdateChoice::close));
        EXPECT_FALSE(updater->sessionInProgress());
        // Answers outlive a launch, so this one is taken back before the next case.
        fetcher.answers.erase(packageURL);
    }

    // A download in time is untouched by its deadline passing later.
    announceAndInstall(package, package);
    EXPECT_THAT(calls("files.openWithInstaller "), ElementsAre(downloaded()));
    journal.clear();
    // Far beyond the 121 seconds this download was allowed, yet within the day, so no periodic
    // check can blur the result. A deadline passing after the hand-off must neither show a failure
    // nor remove the file the installer may still be reading.
    advance(1h);
    EXPECT_THAT(calls("window."), IsEmpty());
    EXPECT_THAT(calls("files."), IsEmpty());
}

TEST_F(UpdaterInstallTest, CancellingTheDownloadEndsTheSession) {
    launch();
    serveFeed("1.2.0");
    ASSERT_TRUE(start());
    updater->checkForUpdates();
    fetcher.answerPending();
    ASSERT_TRUE(windows.press(UpdateChoice::install));
    // This press goes to the download window, which took the place of the announcement.
    ASSERT_TRUE(windows.press(UpdateChoice::cancel));
    EXPECT_TRUE(*fetcher.requests.back().cancelled);
    EXPECT_FALSE(updater->sessionInProgress());

    // The complete, genuine package arrives after the cancellation. It would pass every check, so
    // only the ended session keeps it from the installer.
    fetcher.answers[packageURL] = body(package);
    fetcher.answerPending();
    EXPECT_THAT(calls("files.openWithInstaller "), IsEmpty());
    EXPECT_FALSE(windows.shown);
}

}  // namespace
}  // namespace kestrino::update
