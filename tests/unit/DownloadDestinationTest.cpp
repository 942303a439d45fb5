/*
 * Exercises the file side of a save in a real scratch folder. A DownloadDestination takes the
 * chosen path and offers a temporary path beside it; the test writes there as the transfer would,
 * then either moves the file into place or discards it. Until a move succeeds, a file already at
 * the chosen path keeps its content.
 */
#include <gtest/gtest.h>

#include <regex>

#include "downloads/DownloadDestination.h"
#include "helpers/ScratchFolder.h"

namespace kestrino {
namespace {

namespace fs = std::filesystem;

class DownloadDestinationTest : public ::testing::Test {
protected:
    static void write(const fs::path& file, const std::string& text) {
        testing::ScratchFolder::write(file, text);
    }
    static std::string read(const fs::path& file) { return testing::ScratchFolder::read(file); }
    std::size_t entries() const { return scratch.entries().size(); }

    testing::ScratchFolder scratch{"destination"};
    const fs::path& folder = scratch.path();
};

TEST_F(DownloadDestinationTest, TemporaryIsAHiddenFreshNameBesideTheChosenFile) {
    const DownloadDestination one(folder / "report.csv");
    const DownloadDestination two(folder / "report.csv");
    // regex_match has to cover the whole filename, so lowercase hex digits or an extra suffix
    // would fail.
    const std::regex name(
        R"(\.kestrino-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.download)");

    for (const auto* destination : {&one, &two}) {
        EXPECT_EQ(destination->final(), folder / "report.csv");
        EXPECT_EQ(destination->temporary().parent_path(), folder);
        EXPECT_TRUE(std::regex_match(destination->temporary().filename().string(), name))
            << destination->temporary();
    }
    // Two saves to the same chosen file must not write into each other's temporary file.
    EXPECT_NE(one.temporary(), two.temporary());
}

TEST_F(DownloadDestinationTest, MoveIntoPlaceTakesAFreeName) {
    const DownloadDestination destination(folder / "new.csv");
    write(destination.temporary(), "a,b\n");

    EXPECT_TRUE(destination.moveIntoPlace());
    EXPECT_EQ(read(folder / "new.csv"), "a,b\n");
    EXPECT_FALSE(fs::exists(destination.temporary()));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(DownloadDestinationTest, MoveIntoPlaceReplacesAnExistingFileAndLeavesNoBackup) {
    write(folder / "old.csv", "old content");
    const DownloadDestination destination(folder / "old.csv");
    write(destination.temporary(), "new content");

    EXPECT_TRUE(destination.moveIntoPlace());
    EXPECT_EQ(read(folder / "old.csv"), "new content");
    // Counting entries catches a leftover under any name, be it the temporary file or a backup.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(DownloadDestinationTest, MoveOfAVanishedTemporaryFailsAndKeepsTheOldFile) {
    write(folder / "kept.csv", "keep me");
    const DownloadDestination destination(folder / "kept.csv");

    // Failure comes back as false, with the old file still there: it may not be deleted ahead of
    // the move.
    EXPECT_FALSE(destination.moveIntoPlace());
    EXPECT_EQ(read(folder / "kept.csv"), "keep me");

    destination.discard();  // nothing to remove: no effect, no report
    EXPECT_EQ(entries(), 1u);
}

TEST_F(DownloadDestinationTest, DiscardRemovesOnlyTheTemporaryFile) {
    write(folder / "chosen.csv", "existing");
    const DownloadDestination destination(folder / "chosen.csv");
    write(destination.temporary(), "partial");

    destination.discard();
    EXPECT_FALSE(fs::exists(destination.temporary()));
    EXPECT_EQ(read(folder / "chosen.csv"), "existing");
}

}  // namespace
}  // namespace kestrino
