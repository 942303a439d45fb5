// Saving exported files: the save dialog, the temporary file, the move into place, and the one
// save dialog at a time that frames' files get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/DownloadSaving.h"
#include "downloads/TemporaryDownloadRecord.h"
#include "fakes/FakeDownload.h"
#include "helpers/ScratchFolder.h"
#include "navigation/NavigationPolicy.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FakeDownload;
using ::testing::IsEmpty;

// Works through the controller as the engine and the user would: a download is started, asks for
// its destination, gets the user's choice and is then reported finished or failed. Nothing is
// transferred; a test that needs bytes on disk writes them at the temporary path itself. The
// journal shows the order of visible effects and the scratch folder shows what remains.
class DownloadSavingTest : public testing::LaunchedController {
protected:
    static void write(const fs::path& file, const std::string& text) {
        testing::ScratchFolder::write(file, text);
    }
    static std::string read(const fs::path& file) { return testing::ScratchFolder::read(file); }
    std::vector<std::string> folderEntries() const { return scratch.entries(); }

    // The test keeps the returned pointer because later reports name the download by object, not
    // by its journal name.
    std::shared_ptr<FakeDownload> start(const std::string& name) {
        auto download = std::make_shared<FakeDownload>(fakes.journal, name);
        controller->downloadStarted(webView(), download);
        return download;
    }
    // Asks for the destination; the returned slot receives what the engine is told.
    std::shared_ptr<std::optional<std::optional<fs::path>>> askDestination(
        FakeDownload& download, std::optional<std::string> suggested) {
        // Holds three states: empty while the engine is still waiting, a set value holding none
        // when the save is refused or cancelled, and a set value holding the temporary path. The
        // slot is shared with the completion, so it stays valid however late the answer comes.
        auto told = std::make_shared<std::optional<std::optional<fs::path>>>();
        controller->decideDestination(
            download, suggested,
            platform::CompletionHandler<std::optional<fs::path>>(
                [told](std::optional<fs::path> path) { *told = std::move(path); }));
        return told;
    }
    // A file from a frame after the user clicked in it, and its download.
    std::shared_ptr<FakeDownload> frameFile(const std::string& name, const std::string& url) {
        // The click is reported before the response is decided, because the file is meant to
        // follow from the user's action in the frame.
        controller->navigationReported(
            webView(), platform::ActivationReport{false, "https://attacker.example/embed"});
        const auto policy = controller->decideResponse(webView(), {url, false, false});
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns the download.
        EXPECT_EQ(policy, platform::NavigationResponsePolicy::download) << url;
        auto download = std::make_shared<FakeDownload>(fakes.journal, name);
        // Set before downloadStarted, so the controller finds the address in place from its first
        // look at the download.
        download->address = url;
        controller->downloadStarted(webView(), download);
        return download;
    }
    // The quit guard's test: running downloads make the first quit question the downloads one.
    bool quitAsksAboutDownloads() {
        // The alert has to be the first thing quitRequested logs, so older entries are dropped.
        // This also wipes what a test has not yet checked.
        fakes.journal.clear();
        const auto reply = controller->quitRequested();
        const auto entries = fakes.journal.take();
        // The reply, the non-empty journal and the exact alert must all agree; a quit held back
        // for another reason does not count as asking about downloads.
        const bool asked = reply == platform::QuitReply::later && !entries.empty() &&
                           entries[0] == "application.showModalAlert 保存中のファイルがあります";
        if (asked) {
            // Leaves no modal question open, since several tests call this more than once.
            fakes.application.answerModal(platform::AlertAnswer::firstButton);
            fakes.journal.clear();
        } else {
            // Leave nothing waiting: answer the page probe if one was sent.
            if (!webView().scriptCompletions.empty()) {
                webView().answerScript(testing::pageHasNothingUnsaved);
            }
            fakes.journal.clear();
        }
        return asked;
    }

    // Whether the next start would remove a file at this temporary name, were this run killed
    // now. Asked through a record of the next run's own over a copy of this run's record, which
    // stays as it is.
    bool nextStartRemoves(const fs::path& temporary) {
        const fs::path& record = fakes.downloadFiles.temporaryFilesRecord;
        // Appends to the full path, so a record named "list" would be copied to "list.probe" in
        // the same directory.
        const fs::path copy = record.string() + ".probe";
        std::error_code missing;
        // Overwrites the copy of an earlier probe. If copying fails, the error is kept in missing
        // instead of thrown, and the original path is used below.
        fs::copy_file(record, copy, fs::copy_options::overwrite_existing, missing);
        const bool wasThere = fs::exists(temporary);
        // Something has to be there for the removal to show: without the placeholder, an unlisted
        // name would look removed simply because no file existed.
        if (!wasThere) {
            write(temporary, "");
        }
        {
            TemporaryDownloadRecord nextRun(missing ? record : copy,
                                            fakes.downloadFiles.engineScratchSuffixes);
            // Deletes a listed file for real, even one that a test wrote. The callers here probe
            // either before content is written or after the download has ended.
            nextRun.removeEarlierRunsFiles();
        }
        fs::remove(copy);
        const bool removed = !fs::exists(temporary);
        // Takes back the placeholder so that folder listings stay exact; a file that existed
        // before the probe is left as it was found.
        if (!removed && !wasThere) {
            fs::remove(temporary);
        }
        return removed;
    }

    // Declared ahead of folder, whose reference is taken from this object during construction.
    testing::ScratchFolder scratch{"downloads"};
    const fs::path& folder = scratch.path();
};

TEST_F(DownloadSavingTest, SaveDialogOffersOnlyTheLastNameComponent) {
    struct Case {
        std::optional<std::string> suggested;
        std::string shown;
    };
    // Only the part after the last slash may reach the dialog: "dir/sub/evil.csv" becomes
    // "evil.csv". With no name or an empty one, the dialog opens with an empty field.
    const std::vector<Case> cases = {
        {"report.csv", "report.csv"},
        {"dir/sub/evil.csv", "evil.csv"},
        {"../up.csv", "up.csv"},
        {std::nullopt, ""},
        {"", ""},
    };
    for (const auto& testCase : cases) {
        auto download = start("download");
        askDestination(*download, testCase.suggested);
        EXPECT_THAT(fakes.journal.take(),
                    ElementsAre("download.setDelegate", "window.showSaveDialog ファイルを保存 [" +
                                                            testCase.shown + "] folders"))
            << testCase.suggested.value_or("(none)");
        // Answers this round's dialog so that none piles up. The exact match in the next round
        // also requires that a cancelled choice logs nothing.
        window().answerSave(std::nullopt);
    }
}

TEST_F(DownloadSavingTest, ConfirmedDownloadIsWrittenBesideAndMovedIntoPlace) {
    write(folder / "report.csv", "old");
    auto download = start("download");
    // The download holds its delegate weakly, so this checks both that one was set and that its
    // owner is still alive.
    EXPECT_FALSE(download->delegate.expired());
    auto told = askDestination(*download, "report.csv");
    EXPECT_FALSE(told->has_value());  // nothing until the user answers

    window().answerSave(folder / "report.csv");
    ASSERT_TRUE(told->has_value() && told->value().has_value());
    const fs::path temporary = *told->value();
    EXPECT_EQ(temporary.parent_path(), folder);
    EXPECT_TRUE(temporary.filename().string().starts_with(".kestrino-"));
    EXPECT_EQ(read(folder / "report.csv"), "old");  // untouched while the transfer runs

    write(temporary, "new content");
    // From here the journal records the finish alone: first the progress reset, then the
    // recent-files entry, which names the chosen path and not the temporary one.
    fakes.journal.clear();
    controller->downloadFinished(*download);

    EXPECT_EQ(read(folder / "report.csv"), "new content");
    // The temporary file is gone and no backup of the old content stays beside the new file.
    EXPECT_THAT(folderEntries(), ElementsAre("report.csv"));
    // The launcher's progress bar goes with it.
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("launcherEntry.update count -, progress -",
                            "desktop.addRecentFile " + (folder / "report.csv").string()));
    EXPECT_FALSE(quitAsksAboutDownloads());
}

TEST_F(DownloadSavingTest, CancelledSaveDialogCancelsTheTransferSilently) {
    auto download = start("download");
    auto told = askDestination(*download, "a.csv");
    EXPECT_TRUE(quitAsksAboutDownloads());  // a download waiting for its dialog is running

    window().answerSave(std::nullopt);
    ASSERT_TRUE(told->has_value());
    EXPECT_FALSE(told->value().has_value());  // none: the engine cancels
    // The engine answers the empty destination with a cancelled failure. That report closes the
    // download quietly, so no dialog may be left afterwards.
    controller->downloadFailed(*download,
                               platform::NavigationError{platform::NavigationFailure::cancelled});
    EXPECT_THAT(window().dialogs, IsEmpty());
    EXPECT_FALSE(quitAsksAboutDownloads());
}

TEST_F(DownloadSavingTest, FailedTransferRemovesTheTemporaryFileAndAlertsUnlessCancelled) {
    using platform::NavigationFailure;
    for (const auto failure :
         {NavigationFailure::failed, NavigationFailure::timedOut, NavigationFailure::cancelled}) {
        // Shown next to a failed check to identify the round.
        const int code = static_cast<int>(failure);
        auto download = start("download");
        auto told = askDestination(*download, "b.csv");
        window().answerSave(folder / "b.csv");
        // The engine had begun writing.
        write(*told->value(), "partial");
        fakes.journal.clear();

        controller->downloadFailed(*download, platform::NavigationError{failure});

        EXPECT_THAT(folderEntries(), IsEmpty()) << code;
        // Cancelling comes from the user, so only the progress reset is expected. A failure or
        // timeout also brings the window forward and raises the alert.
        if (failure == NavigationFailure::cancelled) {
            EXPECT_THAT(fakes.journal.entries(),
                        ElementsAre("launcherEntry.update count -, progress -"));
        } else {
            EXPECT_THAT(fakes.journal.take(),
                        ElementsAre("launcherEntry.update count -, progress -", "window.present",
                                    "window.showAlert ファイルを保存できませんでした"))
                << code;
            EXPECT_EQ(window().dialogs.back().alert.body,
                      "接続と保存先を確認し、もう一度書き出してください。");
            EXPECT_THAT(window().dialogs.back().alert.buttons, IsEmpty());
            // With the alert gone, the next round's save dialog is the one that answerSave meets.
            window().answerAlert(platform::AlertAnswer::firstButton);
        }
        fakes.journal.clear();
    }
}

TEST_F(DownloadSavingTest, FailedMoveIntoPlaceKeepsTheOldFileAndAlerts) {
    write(folder / "kept.csv", "keep me");
    auto download = start("download");
    auto told = askDestination(*download, "kept.csv");
    window().answerSave(folder / "kept.csv");
    // The temporary file was never written (or was removed underneath).
    fakes.journal.clear();
    // Success is reported with no temporary file on disk, so the move fails. The user sees the
    // same alert as for a broken transfer, and "keep me" must survive.
    controller->downloadFinished(*download);

    EXPECT_EQ(read(folder / "kept.csv"), "keep me");
    EXPECT_THAT(folderEntries(), ElementsAre("kept.csv"));
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("launcherEntry.update count -, progress -", "window.present",
                            "window.showAlert ファイルを保存できませんでした"));
}

TEST_F(DownloadSavingTest, TwoDownloadsAreKeptApartByIdentity) {
    auto first = start("first");
    auto second = start("second");
    auto toldFirst = askDestination(*first, "same.csv");
    auto toldSecond = askDestination(*second, "same.csv");
    // The oldest dialog is answered first, which pairs one.csv with the first download and two.csv
    // with the second.
    window().answerSave(folder / "one.csv");
    window().answerSave(folder / "two.csv");
    write(*toldFirst->value(), "1");
    write(*toldSecond->value(), "2");
    EXPECT_NE(*toldFirst->value(), *toldSecond->value());

    // The later download ends first; matching by order instead of by object would move "1" to the
    // wrong name.
    controller->downloadFinished(*second);
    EXPECT_EQ(read(folder / "two.csv"), "2");
    EXPECT_TRUE(quitAsksAboutDownloads());  // the first still runs

    controller->downloadFinished(*first);
    EXPECT_EQ(read(folder / "one.csv"), "1");
    EXPECT_THAT(folderEntries(), ElementsAre("one.csv", "two.csv"));
    EXPECT_FALSE(quitAsksAboutDownloads());
}

TEST_F(DownloadSavingTest, FailureWhileTheSaveDialogIsOpenStillRecordsALaterChoice) {
    auto download = start("download");
    auto told = askDestination(*download, "late.csv");
    controller->downloadFailed(*download,
                               platform::NavigationError{platform::NavigationFailure::failed});
    // Once it has failed, the download no longer holds up quitting, whether or not its dialog is
    // still open.
    EXPECT_FALSE(quitAsksAboutDownloads());

    // The save dialog is the oldest; answer it after the error alert was asked for.
    auto saveDialog = window().takeDialog();
    // Choosing a name after the failure still yields a temporary path, because the engine's
    // question needs an answer. No further finish or failure follows for this download, so cleanup
    // cannot depend on one.
    saveDialog.saveCompletion(folder / "late.csv");
    ASSERT_TRUE(told->has_value() && told->value().has_value());
    write(*told->value(), "partial");

    // Kept until termination, which removes it.
    controller->shutdown();
    EXPECT_THAT(folderEntries(), IsEmpty());
}

TEST_F(DownloadSavingTest, TerminationCancelsEveryDownloadAndRemovesEveryTemporaryFile) {
    auto waiting = start("waiting");
    askDestination(*waiting, "w.csv");
    auto writing = start("writing");
    auto told = askDestination(*writing, "x.csv");
    window().answerSave(std::nullopt);  // the first dialog: cancelled, its download gone
    window().answerSave(folder / "x.csv");
    write(*told->value(), "partial");
    fakes.journal.clear();

    controller->shutdown();

    // Only the transfer still running is cancelled. The entry for "waiting" is absent because its
    // refused dialog had already ended it.
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("writing.cancel"));
    EXPECT_THAT(folderEntries(), IsEmpty());
}

TEST_F(DownloadSavingTest, AFramesFilesGetOneSaveDialogAtATimeNamingTheirSite) {
    webView().currentURL = NavigationPolicy::workspace();
    auto first = frameFile("first", "https://attacker.example/a.zip");
    auto second = frameFile("second", "https://attacker.example/b.zip");
    fakes.journal.clear();

    // Asked in the opposite order to the starts, so the one dialog goes to the first file to ask
    // and not to the first that began.
    const auto secondDestination = askDestination(*second, "b.zip");
    const auto firstDestination = askDestination(*first, "a.zip");
    // The first to ask shows its dialog, naming the site; the other is refused at once.
    ASSERT_TRUE(firstDestination->has_value());
    // The first * opens the shared slot and the second the outer optional; what is left is the
    // answer itself, none. It arrived without the main queue being run.
    EXPECT_EQ(**firstDestination, std::nullopt);
    EXPECT_THAT(
        fakes.journal.take(),
        ElementsAre("window.showSaveDialog attacker.example からのファイルを保存 [b.zip] folders"));
    window().answerSave(std::nullopt);
    // Lets work posted by the answer finish before the next frame file asks, since the frames'
    // turn has to be free by then.
    fakes.mainQueue.runUntilIdle();
    ASSERT_TRUE(secondDestination->has_value());
    EXPECT_EQ(**secondDestination, std::nullopt);
    fakes.journal.clear();

    // Answered: the next file of a frame may ask again. The page's own file is asked as always.
    auto third = frameFile("third", "https://attacker.example/c.zip");
    askDestination(*third, "c.zip");
    auto own = std::make_shared<testing::FakeDownload>(fakes.journal, "own");
    // Started without a frame's click, response decision or address. It gets its dialog while the
    // third file's is still unanswered, so the limit applies to frames' files alone, and its title
    // names no site.
    controller->downloadStarted(webView(), own);
    askDestination(*own, "export.csv");
    EXPECT_THAT(
        fakes.journal.take(),
        ElementsAre("third.setDelegate",
                    "window.showSaveDialog attacker.example からのファイルを保存 [c.zip] folders",
                    "own.setDelegate",
                    "window.showSaveDialog ファイルを保存 [export.csv] folders"));
}

TEST_F(DownloadSavingTest, TemporaryFilesStayListedForTheNextStartUntilTheyAreSettled) {
    // One way for a download to end. After each, the temporary file must be gone and its name must
    // be off the record.
    struct Case {
        std::string ending;
        std::function<void(FakeDownload&, const fs::path& temporary)> end;
    };
    const std::vector<Case> cases = {
        {"saved",
         [this](FakeDownload& download, const fs::path& temporary) {
             write(temporary, "whole");
             controller->downloadFinished(download);
         }},
        {"failed",
         [this](FakeDownload& download, const fs::path& temporary) {
             write(temporary, "partial");
             controller->downloadFailed(
                 download, platform::NavigationError{platform::NavigationFailure::failed});
         }},
        {"cancelled",
         [this](FakeDownload& download, const fs::path&) {
             controller->downloadFailed(
                 download, platform::NavigationError{platform::NavigationFailure::cancelled});
         }},
        {"its temporary file gone before the move",
         [this](FakeDownload& download, const fs::path&) {
             controller->downloadFinished(download);
         }},
        {"quit",
         [this](FakeDownload&, const fs::path& temporary) {
             write(temporary, "partial");
             // Placed last, as the controller is shared by all rounds and this shuts it down.
             controller->shutdown();
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.ending);
        auto download = start("download");
        auto told = askDestination(*download, "c.csv");
        window().answerSave(folder / "c.csv");
        ASSERT_TRUE(told->has_value() && told->value().has_value());
        const fs::path temporary = *told->value();

        // Listed by the time the engine is told the name.
        EXPECT_TRUE(nextStartRemoves(temporary));

        testCase.end(*download, temporary);
        EXPECT_FALSE(fs::exists(temporary));
        // Checking the file alone would not be enough: a name left on the record would make the
        // next start delete whatever stood there. The probe's placeholder has to survive.
        EXPECT_FALSE(nextStartRemoves(temporary));
        // The failed ending and the failed move leave an alert open, and the next round's save
        // answer must not run into it.
        while (!window().dialogs.empty()) {
            window().answerAlert(platform::AlertAnswer::firstButton);
        }
        // Present only after the saved ending; removing a file that does not exist is no error.
        fs::remove(folder / "c.csv");
        fakes.journal.clear();
    }
}

// The part alone: the engine's question is answered exactly once, even when the save dialog's
// answer comes after its owner is gone.
TEST(DownloadSavingPartTest, SaveDialogAnsweredAfterThePartIsGoneStillAnswersTheEngineOnce) {
    // Declared first because the window and the part built below use its journal, queue and
    // desktop, so it has to outlive them.
    testing::FakePlatform fakes;
    testing::FakeWindow window(fakes.journal, platform::WindowSpec{});
    testing::ScratchFolder scratch{"downloads"};
    // One round chooses a path and one cancels, since both kinds of answer must get through
    // without the part.
    for (const auto& chosen :
         {std::optional<fs::path>(scratch.path() / "late.csv"), std::optional<fs::path>()}) {
        auto saving = std::make_shared<DownloadSaving>(
            fakes.mainQueue, fakes.desktop, fakes.downloadFiles,
            DownloadSaving::Hooks{.window = [&window]() -> platform::Window& { return window; },
                                  .progressChanged = [] {}});
        auto download = std::make_shared<FakeDownload>(fakes.journal, "download");
        saving->adopt(download);
        // A vector and not an optional, so that a second answer shows up as a size of 2 instead of
        // overwriting the first.
        std::vector<std::optional<fs::path>> told;
        // Set by the handler's second callable, which must stay unused here: the question is to be
        // answered, not abandoned.
        bool dropped = false;
        saving->decideDestination(
            *download, "late.csv",
            platform::CompletionHandler<std::optional<fs::path>>(
                [&told](std::optional<fs::path> path) { told.push_back(std::move(path)); },
                [&dropped] { dropped = true; }));
        // Gives up the test's hold on the part while its dialog is still open, so the dialog's
        // completion cannot count on the part being there.
        saving.reset();

        window.answerSave(chosen);
        // Fatal on purpose: with no answer recorded, told[0] below would read past the end.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].has_value(), chosen.has_value());
        EXPECT_FALSE(dropped);
        // Runs anything posted to the main queue, to catch a second answer that would arrive late.
        fakes.mainQueue.runUntilIdle();
        EXPECT_EQ(told.size(), 1u);
    }
}

}  // namespace
}  // namespace kestrino
