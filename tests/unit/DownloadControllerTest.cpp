// Saving exported files: the save sheet, the temporary file, the move into place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "downloads/TemporaryDownloadRecord.h"
#include "fakes/FakeDownload.h"
#include "helpers/ScratchFolder.h"
#include "unit/ControllerFixture.h"

namespace kestrino {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FakeDownload;
using ::testing::IsEmpty;

// The tests play both the engine and the user. start() hands the controller a fake download,
// askDestination() asks where to write, window().answerSave() replies for the user, and the test
// itself writes bytes at the temporary path and reports the finish or failure. Results are read
// from the shared journal and from the files left in the scratch folder.
class DownloadControllerTest : public testing::LaunchedController {
protected:
    static void write(const fs::path& file, const std::string& text) {
        testing::ScratchFolder::write(file, text);
    }
    static std::string read(const fs::path& file) { return testing::ScratchFolder::read(file); }
    std::vector<std::string> folderEntries() const { return scratch.entries(); }

    // The name prefixes the journal entries of this download, as in "writing.cancel", so give
    // downloads different names where a test has to tell them apart.
    std::shared_ptr<FakeDownload> start(const std::string& name) {
        auto download = std::make_shared<FakeDownload>(fakes.journal, name);
        controller->navigationDidBecomeDownload(webView(), download);
        return download;
    }
    // Asks for the destination; the returned slot receives what the engine is told.
    std::shared_ptr<std::optional<std::optional<fs::path>>> askDestination(
        FakeDownload& download, std::optional<std::string> suggested) {
        // The outer optional says whether an answer came at all, the inner one whether it holds a
        // path. Before the answer told->has_value() is false; after a cancelled sheet it is true
        // while told->value().has_value() is false.
        auto told = std::make_shared<std::optional<std::optional<fs::path>>>();
        controller->decideDestination(
            download, suggested,
            platform::CompletionHandler<std::optional<fs::path>>(
                [told](std::optional<fs::path> path) { *told = std::move(path); }));
        return told;
    }
    // The quit guard's test: running downloads make the first quit question the downloads one.
    bool quitAsksAboutDownloads() {
        // Earlier entries would hide the alert, which is looked for at index 0. The journal is
        // empty again on return too, so check expected entries before calling this.
        fakes.journal.clear();
        const auto reply = controller->quitRequested();
        const auto entries = fakes.journal.take();
        // The entries are tested for emptiness before entries[0] is read, and the && order matters
        // for that.
        const bool asked = reply == platform::TerminateReply::later && !entries.empty() &&
                           entries[0] == "application.showModalAlert 保存中のファイルがあります";
        if (asked) {
            // Closes the modal question so that the test can go on using the controller and ask
            // again later.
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
        const fs::path copy = record.string() + ".probe";
        std::error_code missing;
        // The error_code overload keeps a failed copy, for instance when no record file exists,
        // from throwing. The probe then works on the record path itself.
        fs::copy_file(record, copy, fs::copy_options::overwrite_existing, missing);
        // An absent file could not be told from a removed one, so an empty placeholder is written
        // when nothing is there. A real file that is listed does get deleted by this check; call
        // it before writing content that the test still needs.
        const bool wasThere = fs::exists(temporary);
        if (!wasThere) {
            write(temporary, "");
        }
        {
            // The inner block ends the next run's record before its copy is deleted.
            TemporaryDownloadRecord nextRun(missing ? record : copy,
                                            fakes.downloadFiles.engineScratchSuffixes);
            nextRun.removeEarlierRunsFiles();
        }
        fs::remove(copy);
        const bool removed = !fs::exists(temporary);
        // Only a placeholder made above is taken back; a file that was there before and survived
        // stays.
        if (!removed && !wasThere) {
            fs::remove(temporary);
        }
        return removed;
    }

    // Must stay declared before folder, which is bound to this object's path while the members are
    // initialized in order.
    testing::ScratchFolder scratch{"downloads"};
    const fs::path& folder = scratch.path();
};

TEST_F(DownloadControllerTest, SaveSheetOffersOnlyTheLastNameComponent) {
    struct Case {
        std::optional<std::string> suggested;
        std::string shown;
    };
    // Everything up to the last slash is dropped, so "../up.csv" cannot point outside the folder.
    // A missing name and an empty one both show as "[]" in the journal.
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
        // Closes the sheet before the next round. Cancelling must log nothing here, since the next
        // round matches its two entries exactly.
        window().answerSave(std::nullopt);
    }
}

TEST_F(DownloadControllerTest, ConfirmedDownloadIsWrittenBesideAndMovedIntoPlace) {
    write(folder / "report.csv", "old");
    auto download = start("download");
    EXPECT_FALSE(download->delegate.expired());
    auto told = askDestination(*download, "report.csv");
    EXPECT_FALSE(told->has_value());  // nothing until the user answers

    window().answerSave(folder / "report.csv");
    ASSERT_TRUE(told->has_value() && told->value().has_value());
    // Points into the folder of the chosen file, so the finished transfer can be moved there
    // without leaving that directory.
    const fs::path temporary = *told->value();
    EXPECT_EQ(temporary.parent_path(), folder);
    EXPECT_TRUE(temporary.filename().string().starts_with(".kestrino-"));
    EXPECT_EQ(read(folder / "report.csv"), "old");  // untouched while the transfer runs

    write(temporary, "new content");
    // Drops what starting and choosing logged; the exact list below then covers the finish alone.
    fakes.journal.clear();
    controller->downloadDidFinish(*download);

    EXPECT_EQ(read(folder / "report.csv"), "new content");
    // A single entry shows that the temporary file has moved away and that the replaced "old" file
    // left no backup.
    EXPECT_THAT(folderEntries(), ElementsAre("report.csv"));
    // The launcher's progress bar goes with it.
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("launcherEntry.update count -, progress -",
                            "desktop.noteNewRecentDocument " + (folder / "report.csv").string()));
    EXPECT_FALSE(quitAsksAboutDownloads());
}

TEST_F(DownloadControllerTest, CancelledSaveSheetCancelsTheTransferSilently) {
    auto download = start("download");
    auto told = askDestination(*download, "a.csv");
    EXPECT_TRUE(quitAsksAboutDownloads());  // a download waiting for its sheet is running

    window().answerSave(std::nullopt);
    ASSERT_TRUE(told->has_value());
    EXPECT_FALSE(told->value().has_value());  // none: the engine cancels
    // Plays the engine's report that follows the empty answer. It must end the download without
    // raising an alert.
    controller->downloadDidFail(
        *download, platform::NavigationError{platform::NavigationFailure::cancelled, "cancelled"});
    EXPECT_THAT(window().sheets, IsEmpty());
    EXPECT_FALSE(quitAsksAboutDownloads());
}

TEST_F(DownloadControllerTest, FailedTransferRemovesTheTemporaryFileAndAlertsUnlessCancelled) {
    using platform::NavigationFailure;
    for (const auto failure :
         {NavigationFailure::failed, NavigationFailure::timedOut, NavigationFailure::cancelled}) {
        // Printed with a failed check to tell which round it was.
        const int code = static_cast<int>(failure);
        auto download = start("download");
        auto told = askDestination(*download, "b.csv");
        window().answerSave(folder / "b.csv");
        // The engine had begun writing.
        write(*told->value(), "partial");
        fakes.journal.clear();

        controller->downloadDidFail(*download, platform::NavigationError{failure, "failed"});

        EXPECT_THAT(folderEntries(), IsEmpty()) << code;
        // All three endings reset the launcher entry, but a cancelled transfer stops there, with
        // no window brought forward and no alert.
        if (failure == NavigationFailure::cancelled) {
            EXPECT_THAT(fakes.journal.entries(),
                        ElementsAre("launcherEntry.update count -, progress -"));
        } else {
            EXPECT_THAT(fakes.journal.take(),
                        ElementsAre("launcherEntry.update count -, progress -", "window.present",
                                    "window.showAlert ファイルを保存できませんでした"))
                << code;
            EXPECT_EQ(window().sheets.back().alert.body,
                      "接続と保存先を確認し、もう一度書き出してください。");
            EXPECT_THAT(window().sheets.back().alert.buttons, IsEmpty());
            // Closes the alert, so that the next round's save answer meets its own sheet. The
            // alert takes the first-button answer although its button list is empty.
            window().answerAlert(platform::AlertAnswer::firstButton);
        }
        fakes.journal.clear();
    }
}

TEST_F(DownloadControllerTest, FailedCommitKeepsTheOldFileAndAlerts) {
    write(folder / "kept.csv", "keep me");
    auto download = start("download");
    auto told = askDestination(*download, "kept.csv");
    window().answerSave(folder / "kept.csv");
    // The temporary file was never written (or was removed underneath).
    fakes.journal.clear();
    // The engine reports success, yet there is nothing to move. The failed move has to end like a
    // failed transfer, and the file already at the chosen path must not be removed beforehand.
    controller->downloadDidFinish(*download);

    EXPECT_EQ(read(folder / "kept.csv"), "keep me");
    EXPECT_THAT(folderEntries(), ElementsAre("kept.csv"));
    EXPECT_THAT(fakes.journal.entries(),
                ElementsAre("launcherEntry.update count -, progress -", "window.present",
                            "window.showAlert ファイルを保存できませんでした"));
}

TEST_F(DownloadControllerTest, TwoDownloadsAreKeptApartByIdentity) {
    auto first = start("first");
    auto second = start("second");
    auto toldFirst = askDestination(*first, "same.csv");
    auto toldSecond = askDestination(*second, "same.csv");
    // Sheets are answered oldest first: one.csv goes to the first download and two.csv to the
    // second.
    window().answerSave(folder / "one.csv");
    window().answerSave(folder / "two.csv");
    write(*toldFirst->value(), "1");
    write(*toldSecond->value(), "2");
    // Both suggested the same name and went to the same folder, so only the fresh temporary names
    // keep their contents apart.
    EXPECT_NE(*toldFirst->value(), *toldSecond->value());

    // Finished in reverse order, so a controller that settled the oldest download instead of the
    // one passed in would put the wrong content in place.
    controller->downloadDidFinish(*second);
    EXPECT_EQ(read(folder / "two.csv"), "2");
    EXPECT_TRUE(quitAsksAboutDownloads());  // the first still runs

    controller->downloadDidFinish(*first);
    EXPECT_EQ(read(folder / "one.csv"), "1");
    EXPECT_THAT(folderEntries(), ElementsAre("one.csv", "two.csv"));
    EXPECT_FALSE(quitAsksAboutDownloads());
}

TEST_F(DownloadControllerTest, FailureWhileTheSheetIsOpenStillRecordsALaterChoice) {
    auto download = start("download");
    auto told = askDestination(*download, "late.csv");
    controller->downloadDidFail(
        *download, platform::NavigationError{platform::NavigationFailure::failed, "lost"});
    // The failure alone ends the download for the quit question, even though its save sheet has
    // not been answered.
    EXPECT_FALSE(quitAsksAboutDownloads());

    // The sheet with the save panel is the oldest; answer it after the error alert was asked for.
    auto savePanel = window().takeSheet();
    // The engine's completion is still owed an answer after the failure, and it gets a real
    // temporary path. That path has to be remembered although no running download stands behind it
    // any more.
    savePanel.saveCompletion(folder / "late.csv");
    ASSERT_TRUE(told->has_value() && told->value().has_value());
    write(*told->value(), "partial");

    // Kept until termination, which removes it.
    controller->applicationWillTerminate();
    EXPECT_THAT(folderEntries(), IsEmpty());
}

TEST_F(DownloadControllerTest, TerminationCancelsEveryDownloadAndRemovesEveryTemporaryFile) {
    auto waiting = start("waiting");
    askDestination(*waiting, "w.csv");
    auto writing = start("writing");
    auto told = askDestination(*writing, "x.csv");
    window().answerSave(std::nullopt);  // the first sheet: cancelled, its download gone
    window().answerSave(folder / "x.csv");
    write(*told->value(), "partial");
    fakes.journal.clear();

    controller->applicationWillTerminate();

    // Just one cancel: "waiting" ended with its own sheet and must not be cancelled a second time.
    EXPECT_THAT(fakes.journal.entries(), ElementsAre("writing.cancel"));
    EXPECT_THAT(folderEntries(), IsEmpty());
}

TEST_F(DownloadControllerTest, TemporaryFilesStayListedForTheNextStartUntilTheyAreSettled) {
    // Each end function brings the download to one way of ending, after which neither the
    // temporary file nor its entry in the record may be left.
    struct Case {
        std::string ending;
        std::function<void(FakeDownload&, const fs::path& temporary)> end;
    };
    const std::vector<Case> cases = {
        {"saved",
         [this](FakeDownload& download, const fs::path& temporary) {
             write(temporary, "whole");
             controller->downloadDidFinish(download);
         }},
        {"failed",
         [this](FakeDownload& download, const fs::path& temporary) {
             write(temporary, "partial");
             controller->downloadDidFail(
                 download, platform::NavigationError{platform::NavigationFailure::failed, "cut"});
         }},
        {"cancelled",
         [this](FakeDownload& download, const fs::path&) {
             controller->downloadDidFail(
                 download,
                 platform::NavigationError{platform::NavigationFailure::cancelled, "cancelled"});
         }},
        {"its temporary file gone before the move",
         [this](FakeDownload& download, const fs::path&) {
             controller->downloadDidFinish(download);
         }},
        {"quit",
         [this](FakeDownload&, const fs::path& temporary) {
             write(temporary, "partial");
             // Last in the list because the rounds share one controller and this tells it that the
             // application is ending.
             controller->applicationWillTerminate();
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
        // The probe puts an empty file at the old name and expects it to survive, which shows that
        // the name has left the record and not merely that the file is gone.
        EXPECT_FALSE(nextStartRemoves(temporary));
        // Some endings raise an alert. It has to be answered here, or the next round's answerSave
        // would meet it before its own sheet.
        while (!window().sheets.empty()) {
            window().answerAlert(platform::AlertAnswer::firstButton);
        }
        // Only the saved ending leaves this file; for the others remove() finds nothing and
        // returns false.
        fs::remove(folder / "c.csv");
        fakes.journal.clear();
    }
}

}  // namespace
}  // namespace kestrino
