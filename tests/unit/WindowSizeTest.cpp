/*
 * Checks how savedSize reads back what saveSize wrote, using a fake settings store and no real
 * window. Some tests go through both functions to cover the round trip; others put raw strings
 * into the store to cover values that saveSize would not write.
 */
#include <gtest/gtest.h>

#include "desktop/WindowSize.h"
#include "fakes/FakeSettingsStore.h"

namespace kestrino::desktop {
namespace {

constexpr std::string_view key = "MainWindow";
constexpr platform::Size minimum{640, 480};

class WindowSizeTest : public ::testing::Test {
protected:
    testing::Journal journal;
    testing::FakeSettingsStore settings{journal};
};

// Each dimension is raised to the minimum separately: 300x700 comes back as 640x700, and 1000x200
// as 1000x480.
TEST_F(WindowSizeTest, TheSizeComesBackAtLeastTheMinimumWithItsMaximisedState) {
    struct Case {
        SavedWindowSize saved;
        SavedWindowSize restored;
    };
    const Case cases[] = {
        {{{1000, 700}, false}, {{1000, 700}, false}}, {{{640, 480}, false}, {{640, 480}, false}},
        {{{300, 700}, false}, {{640, 700}, false}},   {{{1000, 200}, false}, {{1000, 480}, false}},
        {{{1, 1}, false}, {{640, 480}, false}},
    };
    for (const auto& c : cases) {
        saveSize(settings, key, c.saved);
        EXPECT_EQ(savedSize(settings, key, minimum), c.restored)
            << c.saved.size.width << "x" << c.saved.size.height;
    }
}

TEST_F(WindowSizeTest, MaximisedKeepsTheSizeToComeBackTo) {
    saveSize(settings, key, {{900, 600}, false});
    // The maximised save changes only the state. Had it stored 1920x1080, leaving the maximised
    // state would have no smaller size to return to.
    saveSize(settings, key, {{1920, 1080}, true});
    EXPECT_EQ(savedSize(settings, key, minimum), (SavedWindowSize{{900, 600}, true}));
    saveSize(settings, key, {{900, 600}, false});
    EXPECT_EQ(savedSize(settings, key, minimum), (SavedWindowSize{{900, 600}, false}));
}

TEST_F(WindowSizeTest, ASizeWithoutAreaIsNotKept) {
    saveSize(settings, key, {{1000, 700}, false});
    // Neither a zero width nor a negative height replaces the stored 1000x700.
    saveSize(settings, key, {{0, 700}, false});
    saveSize(settings, key, {{1000, -1}, false});
    EXPECT_EQ(savedSize(settings, key, minimum), (SavedWindowSize{{1000, 700}, false}));
}

TEST_F(WindowSizeTest, NothingComesBackWithoutAWholePositiveWidthAndHeight) {
    EXPECT_EQ(savedSize(settings, key, minimum), std::nullopt);
    // Maximised alone is not restored either: the window opens as it would the first time.
    saveSize(settings, key, {{1920, 1080}, true});
    EXPECT_EQ(savedSize(settings, key, minimum), std::nullopt);

    // Raw stored strings; nullptr leaves that key out of the store.
    struct Case {
        const char* width;
        const char* height;
    };
    const Case cases[] = {{"1000", nullptr}, {nullptr, "700"},      {"0", "700"},
                          {"-5", "700"},     {"1000", "7e2"},       {"10.5", "700"},
                          {" 1000", "700"},  {"1000 ", "700"},      {"", "700"},
                          {"abc", "700"},    {"99999999999", "700"}};
    for (const auto& c : cases) {
        // Without this, the second case would find the first one's width of 1000 beside its own
        // height of 700 and restore a size.
        settings.values.clear();
        if (c.width) {
            settings.values[{std::string(key), "width"}] = c.width;
        }
        if (c.height) {
            settings.values[{std::string(key), "height"}] = c.height;
        }
        EXPECT_EQ(savedSize(settings, key, minimum), std::nullopt)
            << (c.width ? c.width : "(none)") << " " << (c.height ? c.height : "(none)");
    }
}

TEST_F(WindowSizeTest, OnlyTrueMeansMaximised) {
    // The first pair names the element type, which the braced ones after it take. The match is
    // exact and case-sensitive, and any other text still restores the size.
    for (const auto& [value, maximized] :
         {std::pair{"true", true}, {"false", false}, {"TRUE", false}, {"1", false}}) {
        settings.values = {{{std::string(key), "width"}, "800"},
                           {{std::string(key), "height"}, "600"},
                           {{std::string(key), "maximized"}, value}};
        EXPECT_EQ(savedSize(settings, key, minimum), (SavedWindowSize{{800, 600}, maximized}))
            << value;
    }
}

}  // namespace
}  // namespace kestrino::desktop
