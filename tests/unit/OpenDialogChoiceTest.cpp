/*
 * Checks that chosenFiles trims a file dialog's result to what the page's input accepts.
 */
#include <gtest/gtest.h>

#include "desktop/OpenDialogChoice.h"

namespace kestrino::desktop {
namespace {

using Files = std::optional<std::vector<std::filesystem::path>>;

// Two files for a single-file input become the first one. An empty selection and a missing one
// stay distinct: neither turns into the other.
TEST(OpenDialogChoiceTest, ASingleFileInputGetsOneFileAtMost) {
    const Files two = std::vector<std::filesystem::path>{"/tmp/a.txt", "/tmp/b.txt"};
    const Files one = std::vector<std::filesystem::path>{"/tmp/a.txt"};
    const Files none = std::vector<std::filesystem::path>{};
    struct Case {
        bool multiple;
        Files chosen;
        Files handedOn;
    };
    const Case cases[] = {
        {false, two, one},
        {true, two, two},
        {false, one, one},
        {false, none, none},
        {false, std::nullopt, std::nullopt},
        {true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        platform::OpenDialog dialog;
        dialog.selectMultiple = c.multiple;
        // The 99 stands in for the size when there is no selection, since dereferencing an empty
        // optional is undefined.
        EXPECT_EQ(chosenFiles(dialog, c.chosen), c.handedOn)
            << c.multiple << " " << (c.chosen ? c.chosen->size() : 99);
    }
}

}  // namespace
}  // namespace kestrino::desktop
