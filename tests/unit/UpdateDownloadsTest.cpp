// The updater's downloads on disk: which names are its own, and the start-up clean-up of its
// folder against real folders, links planted in them included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "helpers/ScratchFolder.h"
#include "updater/UpdateDownloads.h"

namespace kestrino::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::ScratchFolder;

// The shape the clean-up recognises: six letters or digits, a hyphen, then a package file name
// ending in .deb.
const std::string ownName = "Ab3xZ9-kestrino_1.2.0_amd64.deb";

TEST(UpdateDownloadsTest, OnlyNamesTheUpdaterMakesAreItsOwn) {
    struct Case {
        std::string name;
        bool own;
    };
    // Most refused names miss the pattern in one place, such as five characters before the hyphen
    // or an underscore among the six. The last two rows fix the length limit: 124 letters plus
    // ".deb" make a package name of 128 characters, which passes, and one letter more does not.
    const Case cases[] = {
        {ownName, true},
        {"000000-k.deb", true},
        {"kestrino_1.2.0_amd64.deb", false},
        {"report.deb", false},
        {"Ab3xZ-kestrino_1.2.0_amd64.deb", false},
        {"Ab3xZ_-kestrino_1.2.0_amd64.deb", false},
        {"Ab3xZ9kestrino_1.2.0_amd64.deb", false},
        {"Ab3xZ9-", false},
        {"Ab3xZ9-.deb", false},
        {"Ab3xZ9-.hidden.deb", false},
        {"Ab3xZ9-kestrino_1.2.0_amd64.DEB", false},
        {"Ab3xZ9-kestrino_1.2.0_amd64.deb.sh", false},
        {"Ab3xZ9-kestrino 1.2.0.deb", false},
        {"Ab3xZ9-" + std::string(124, 'k') + ".deb", true},
        {"Ab3xZ9-" + std::string(125, 'k') + ".deb", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDownloadName(c.name), c.own) << c.name;
    }

    // What mkstemp makes of the template is one of them.
    ScratchFolder scratch("update-names");
    std::string path = (scratch / downloadNameTemplate("kestrino_1.2.0_amd64.deb")).string();
    // mkstemps wants the length of the fixed suffix, here 25: sizeof counts the terminating null,
    // hence the minus one. It fills in the six placeholder characters just before that suffix and
    // writes them into path itself, so path names the real file afterwards.
    const int descriptor =
        ::mkstemps(path.data(), static_cast<int>(sizeof "-kestrino_1.2.0_amd64.deb" - 1));
    // Stops here on failure, so that close never gets a negative descriptor.
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    EXPECT_TRUE(isDownloadName(fs::path(path).filename().string())) << path;
}

// Gives each test a cache root that does not exist yet, and a second folder that planted links
// lead to, where a wrongly followed link would show as a missing file.
class UpdateDownloadsCleanUpTest : public ::testing::Test {
protected:
    // A file in the folder, last written that long before now.
    void writeAged(const fs::path& file, std::chrono::minutes age) const {
        ScratchFolder::write(file, "bytes");
        // The time is set after the write, because writing would move it back to now.
        fs::last_write_time(file, fs::file_time_type::clock::now() - age);
    }
    // Passing another owner makes a folder of the current user look like someone else's, without
    // needing a second account.
    void cleanUp(uid_t owner = ::geteuid()) const {
        removeEarlierDownloads(cache, owner, std::chrono::system_clock::now());
    }
    std::vector<std::string> entriesOf(const fs::path& place) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(place)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator has no fixed order. The sort goes by byte value, so upper-case names
        // come before lower-case ones in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder scratch{"update-downloads"};
    ScratchFolder outside{"update-downloads-outside"};
    // Both paths are built from the member before them, so scratch, cache and folder must stay
    // declared in this order.
    const fs::path cache = scratch / "cache";
    const fs::path folder = cache / "kestrino" / "updates";
};

TEST_F(UpdateDownloadsCleanUpTest, RemovesOnlyItsOwnDayOldFiles) {
    EXPECT_EQ(downloadFolder(cache), folder);
    fs::create_directories(folder);
    writeAged(folder / ownName, 25h);
    // One minute past the limit goes, while the 23-hour file below stays, which places the limit
    // at about a day.
    writeAged(folder / "Qq0000-kestrino_1.1.0_amd64.deb", 24h + 1min);
    writeAged(folder / "Zz9999-kestrino_1.3.0_amd64.deb", 23h);  // an installer may still read it
    writeAged(folder / "notes.txt", 100h);
    writeAged(folder / "kestrino_1.2.0_amd64.deb", 100h);
    writeAged(outside / "precious.deb", 100h);
    // The link has a well-formed name and an old target, so only its being a link protects it and
    // the file behind it.
    fs::create_symlink(outside / "precious.deb", folder / "Ln0000-kestrino_1.2.0_amd64.deb");
    fs::create_directories(folder / "Dd0000-kestrino_1.2.0_amd64.deb" / "inside");
    // Set after "inside" is created, since adding an entry renews the folder's own time.
    fs::last_write_time(folder / "Dd0000-kestrino_1.2.0_amd64.deb",
                        fs::file_time_type::clock::now() - 100h);

    cleanUp();

    EXPECT_THAT(
        entriesOf(folder),
        ElementsAre("Dd0000-kestrino_1.2.0_amd64.deb", "Ln0000-kestrino_1.2.0_amd64.deb",
                    "Zz9999-kestrino_1.3.0_amd64.deb", "kestrino_1.2.0_amd64.deb", "notes.txt"));
    EXPECT_THAT(outside.entries(), ElementsAre("precious.deb"));

    // Without a folder there is nothing to do.
    fs::remove_all(cache);
    cleanUp();
    EXPECT_FALSE(fs::exists(cache));
}

TEST_F(UpdateDownloadsCleanUpTest, AFolderThatIsALinkOrAnothersHasNothingDeleted) {
    struct Case {
        std::string what;
        std::function<void()> plant;
        uid_t owner = ::geteuid();
    };
    const std::vector<Case> cases = {
        {"updates is a link",
         [&] {
             fs::create_directories(folder.parent_path());
             fs::create_directory_symlink(outside.path(), folder);
         }},
        {"kestrino is a link",
         [&] {
             fs::create_directories(outside / "updates");
             fs::create_directories(cache);
             fs::create_directory_symlink(outside.path(), folder.parent_path());
         }},
        {"updates is a link to a link",
         [&] {
             fs::create_directories(folder.parent_path());
             fs::create_directory_symlink(outside.path(), scratch / "hop");
             fs::create_directory_symlink(scratch / "hop", folder);
         }},
        {"another user's folder",
         [&] {
             // The updates folder is a real one here, reached through the cache root, so the owner
             // passed in is the only reason left to delete nothing.
             fs::create_directories(outside / "kestrino" / "updates");
             fs::create_directory_symlink(outside.path(), cache);  // the cache root may be a link
         },
         ::geteuid() + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        // The day-old downloads the clean-up would take from its own folder.
        for (const fs::path& target :
             {outside.path(), outside / "updates", outside / "kestrino" / "updates"}) {
            if (fs::is_directory(target)) {
                writeAged(target / ownName, 100h);
            }
        }
        // Lists the top level only; the loop after the clean-up looks for the files inside the
        // nested folders.
        const auto before = entriesOf(outside.path());

        cleanUp(c.owner);

        EXPECT_EQ(entriesOf(outside.path()), before);
        for (const fs::path& target :
             {outside.path(), outside / "updates", outside / "kestrino" / "updates"}) {
            if (fs::is_directory(target)) {
                EXPECT_TRUE(fs::exists(target / ownName)) << target;
            }
        }
        // remove_all deletes a link itself and not what it leads to, so the outside folder has to
        // be emptied separately before the next case plants its own layout.
        fs::remove_all(cache);
        fs::remove(scratch / "hop");
        for (const auto& name : outside.entries()) {
            fs::remove_all(outside / name);
        }
    }
}

}  // namespace
}  // namespace kestrino::update
