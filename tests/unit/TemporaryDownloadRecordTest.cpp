// The record of temporary download files, against real folders: what a later start removes, and
// everything it must leave alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "downloads/DownloadDestination.h"
#include "downloads/TemporaryDownloadRecord.h"
#include "helpers/ScratchFolder.h"

namespace kestrino {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScratchFolder;

class TemporaryDownloadRecordTest : public ::testing::Test {
protected:
    // One run of Kestrino: a record over the same file as every other run.
    TemporaryDownloadRecord run() const { return TemporaryDownloadRecord(record, {".engine"}); }
    // A temporary file that a run handed to the engine, which wrote into both files.
    fs::path transferInto(TemporaryDownloadRecord& running, const std::string& name) const {
        const DownloadDestination destination(downloads / name);
        running.remember(destination.temporary());
        ScratchFolder::write(destination.temporary(), "");
        ScratchFolder::write(destination.temporary().string() + ".engine", "partial");
        return destination.temporary();
    }
    static bool there(const fs::path& path) {
        std::error_code error;
        return fs::symlink_status(path, error).type() != fs::file_type::not_found;
    }

    ScratchFolder scratch{"temporary-record"};
    ScratchFolder outside{"temporary-record-outside"};
    // Kestrino's state folder does not exist before the first record.
    const fs::path record = scratch / "state" / "kestrino" / "temporary-downloads";
    const fs::path downloads = scratch.path();
};

TEST_F(TemporaryDownloadRecordTest, ALaterStartRemovesWhatACrashedRunLeftAndNothingElse) {
    ScratchFolder::write(downloads / "report.csv", "the user's file");
    fs::path left;
    {
        auto crashed = run();
        left = transferInto(crashed, "report.csv");
    }  // killed: nothing discarded, nothing forgotten

    auto next = run();
    next.removeEarlierRunsFiles();

    EXPECT_FALSE(there(left));
    EXPECT_FALSE(there(left.string() + ".engine"));
    EXPECT_EQ(ScratchFolder::read(downloads / "report.csv"), "the user's file");
    EXPECT_FALSE(there(record)) << "an empty record stays on disk";
}

TEST_F(TemporaryDownloadRecordTest, ForgottenFilesAreNotTouchedAgain) {
    fs::path committed;
    {
        auto earlier = run();
        committed = transferInto(earlier, "report.csv");
        fs::remove(committed.string() + ".engine");
        fs::rename(committed, downloads / "report.csv");
        earlier.forget(committed);
    }
    // Whatever sits at that name by now is not the earlier run's.
    ScratchFolder::write(committed, "someone else's");

    auto next = run();
    next.removeEarlierRunsFiles();

    EXPECT_EQ(ScratchFolder::read(committed), "someone else's");
    EXPECT_FALSE(there(record));
}

TEST_F(TemporaryDownloadRecordTest, AFileThatCouldNotBeRemovedStaysListedForALaterStart) {
    fs::path stuck;
    {
        auto earlier = run();
        stuck = transferInto(earlier, "report.csv");
        // The folder refused the removal: the file is still there when the run forgets it.
        earlier.forget(stuck);
    }
    auto next = run();
    next.removeEarlierRunsFiles();

    EXPECT_FALSE(there(stuck));
    EXPECT_FALSE(there(stuck.string() + ".engine"));
}

TEST_F(TemporaryDownloadRecordTest, TheSweepKeepsThisRunsFilesAndTheirEntries) {
    fs::path earlierFile;
    {
        auto earlier = run();
        earlierFile = transferInto(earlier, "a.csv");
    }
    fs::path ownFile;
    {
        auto current = run();
        ownFile = transferInto(current, "b.csv");  // a download before the clean-up ran
        current.removeEarlierRunsFiles();
        EXPECT_FALSE(there(earlierFile));
        EXPECT_TRUE(there(ownFile));
        EXPECT_TRUE(there(ownFile.string() + ".engine"));
    }  // and then this run is killed as well

    auto next = run();
    next.removeEarlierRunsFiles();
    EXPECT_FALSE(there(ownFile));
    EXPECT_FALSE(there(ownFile.string() + ".engine"));
}

TEST_F(TemporaryDownloadRecordTest, AMissingOrDamagedRecordRemovesNothing) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& record)> damage;
        bool replaceable = true;  // whether this run can write a record of its own over it
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path& file) { fs::remove(file); }},
        {"empty", [](const fs::path& file) { ScratchFolder::write(file, ""); }},
        {"foreign",
         [](const fs::path& file) {
             ScratchFolder::write(file,
                                  "\x7f"
                                  "ELF");
         }},
        {"torn last entry",
         [](const fs::path& file) {
             // Only one entry, cut before its end: it names a prefix of the path, not the path.
             fs::resize_file(file, fs::file_size(file) - 1);
         }},
        {"a folder",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directories(file / "inside");
         },
         false},
        {"too long",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << std::string(2 << 20, '\0');
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::path left;
        {
            auto earlier = run();
            left = transferInto(earlier, "report.csv");
        }
        testCase.damage(record);

        auto next = run();
        next.removeEarlierRunsFiles();
        EXPECT_TRUE(there(left));

        // The damaged record does not stop this run from keeping a record of its own.
        fs::path own = transferInto(next, "next.csv");
        auto later = run();
        later.removeEarlierRunsFiles();
        EXPECT_EQ(there(own), !testCase.replaceable);
        EXPECT_TRUE(there(left));

        fs::remove(own);
        fs::remove(own.string() + ".engine");

        fs::remove_all(record);
        fs::remove(left);
        fs::remove(left.string() + ".engine");
    }
}

TEST_F(TemporaryDownloadRecordTest, OnlyKestrinosOwnRegularFilesAreEverRemoved) {
    // A well-formed temporary name, listed where something else sits by the next start.
    const std::string name = DownloadDestination(downloads / "x").temporary().filename().string();
    ScratchFolder::write(outside / "precious", "outside the folder");
    const auto regular = [](const fs::path& path) { ScratchFolder::write(path, "kept"); };

    struct Case {
        std::string what;
        fs::path listed;
        std::function<void(const fs::path&)> make;
        // The engine's regular file beside a well-formed name in its own folder is its own.
        bool engineFileGoes = false;
    };
    const std::vector<Case> cases = {
        {"another name", downloads / "notes.txt", regular},
        {"lower-case UUID", downloads / ".kestrino-0a1b2c3d-0000-4000-8000-00000000000a.download",
         regular},
        {"a longer name", downloads / (name + ".bak"), regular},
        {"a link to a file outside", downloads / name,
         [&](const fs::path& path) { fs::create_symlink(outside / "precious", path); }, true},
        {"a folder", downloads / name,
         [](const fs::path& path) { fs::create_directories(path / "content"); }, true},
        {"its folder now a link elsewhere", downloads / "moved" / name,
         [&](const fs::path& path) {
             fs::remove_all(path.parent_path());
             fs::create_directory_symlink(outside.path(), path.parent_path());
             ScratchFolder::write(path, "kept");  // lands outside
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        fs::create_directories(testCase.listed.parent_path());
        {
            auto earlier = run();
            earlier.remember(testCase.listed);
        }
        testCase.make(testCase.listed);
        const fs::path engineFile = testCase.listed.string() + ".engine";
        ScratchFolder::write(engineFile, "engine");

        auto next = run();
        next.removeEarlierRunsFiles();

        EXPECT_TRUE(there(testCase.listed));
        EXPECT_EQ(there(engineFile), !testCase.engineFileGoes);
        EXPECT_EQ(ScratchFolder::read(outside / "precious"), "outside the folder");
        EXPECT_FALSE(there(record)) << "an entry that names nothing of Kestrino's stays listed";
        fs::remove(engineFile);
        fs::remove_all(testCase.listed);
        fs::remove(testCase.listed.parent_path() / "moved");
    }
    fs::remove(downloads / "moved");
    EXPECT_THAT(outside.entries(), ElementsAre("precious"));
}

TEST_F(TemporaryDownloadRecordTest, ARelativeEntryNamesNothing) {
    // Written by hand: a record that lists one absolute and one relative entry, run from the
    // folder where the relative one would land.
    const DownloadDestination absolute(downloads / "a.csv");
    const DownloadDestination relative(downloads / "b.csv");
    ScratchFolder::write(absolute.temporary(), "");
    ScratchFolder::write(relative.temporary(), "kept");
    fs::create_directories(record.parent_path());
    ScratchFolder::write(record, std::string("kestrino temporary downloads 1\n") +
                                     absolute.temporary().string() + '\0' +
                                     relative.temporary().filename().string() + '\0');
    const fs::path previous = fs::current_path();
    fs::current_path(downloads);
    auto next = run();
    next.removeEarlierRunsFiles();
    fs::current_path(previous);

    EXPECT_FALSE(there(absolute.temporary()));
    EXPECT_TRUE(there(relative.temporary()));
}

TEST_F(TemporaryDownloadRecordTest, AnEngineFileThatIsALinkIsLeftWhileKestrinosFileGoes) {
    ScratchFolder::write(outside / "precious", "outside the folder");
    fs::path left;
    {
        auto earlier = run();
        left = transferInto(earlier, "report.csv");
    }
    fs::remove(left.string() + ".engine");
    fs::create_symlink(outside / "precious", left.string() + ".engine");

    auto next = run();
    next.removeEarlierRunsFiles();

    EXPECT_FALSE(there(left));
    EXPECT_TRUE(there(left.string() + ".engine"));
    EXPECT_EQ(ScratchFolder::read(outside / "precious"), "outside the folder");
}

TEST_F(TemporaryDownloadRecordTest, TheRecordIsReplacedWholeAndLeavesNothingBeside) {
    auto running = run();
    transferInto(running, "a.csv");
    transferInto(running, "b.csv");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(record.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ElementsAre("temporary-downloads"));
}

TEST_F(TemporaryDownloadRecordTest, WhatSitsAtTheNextRecordsNameIsReplacedNeverFollowed) {
    ScratchFolder::write(outside / "precious", "outside the folder");
    const fs::path next = record.string() + ".new";
    struct Case {
        std::string what;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"a link to a file outside", [&] { fs::create_symlink(outside / "precious", next); }},
        {"a link to a missing file outside", [&] { fs::create_symlink(outside / "made", next); }},
        {"a hard link to a file outside",
         [&] { fs::create_hard_link(outside / "precious", next); }},
        {"a crashed run's partial record",
         [&] { ScratchFolder::write(next, "kestrino temporary downloads 1\n/tmp/partial"); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        fs::create_directories(record.parent_path());
        testCase.plant();
        fs::path left;
        {
            auto crashed = run();
            left = transferInto(crashed, "report.csv");
        }
        EXPECT_FALSE(there(next));
        EXPECT_EQ(ScratchFolder::read(outside / "precious"), "outside the folder");
        EXPECT_THAT(outside.entries(), ElementsAre("precious"));
        ASSERT_EQ(fs::symlink_status(record).type(), fs::file_type::regular);
        EXPECT_EQ(fs::status(record).permissions(), fs::perms::owner_read | fs::perms::owner_write);

        // The record was written all the same: the next start cleans up after the crash.
        auto later = run();
        later.removeEarlierRunsFiles();
        EXPECT_FALSE(there(left));
        EXPECT_FALSE(there(record));
        EXPECT_FALSE(there(next));
    }
}

}  // namespace
TEST_F(TemporaryDownloadRecordTest, TheRecordAndItsFolderAreTheUsersOnly) {
    // Whatever the umask, and a folder left open by an earlier version is closed.
    const auto umask = ::umask(0);
    fs::create_directories(record.parent_path());
    fs::permissions(record.parent_path(), fs::perms::all);
    auto running = run();
    transferInto(running, "report.csv");
    ::umask(umask);
    ASSERT_TRUE(there(record));
    EXPECT_EQ(fs::status(record).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(record.parent_path()).permissions(), fs::perms::owner_all);
}

}  // namespace kestrino
