/*
 * Turns locale names into dictionary names: each loses its codeset and modifier, repeats are
 * dropped in favour of the first, and C, POSIX and empty names are left out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "page/SpellChecking.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SpellCheckingTest, EachLocaleNamesItsDictionaryOnceInTheUsersOrder) {
    // As GLib lists them for LANGUAGE=ja_JP:en_GB and LANG=ja_JP.UTF-8.
    EXPECT_THAT(spellCheckingLanguages(
                    {"ja_JP.UTF-8", "ja_JP", "ja.UTF-8", "ja", "en_GB.UTF-8", "en_GB", "en", "C"}),
                ElementsAre("ja_JP", "ja", "en_GB", "en"));
    // Both longer names shorten to de_DE, so it is listed once.
    EXPECT_THAT(spellCheckingLanguages({"de_DE@euro", "de_DE.ISO-8859-15@euro", "de", "C"}),
                ElementsAre("de_DE", "de"));
}

TEST(SpellCheckingTest, TheCOrPosixLocaleNamesNoDictionary) {
    EXPECT_THAT(spellCheckingLanguages({"C.UTF-8", "C"}), IsEmpty());
    EXPECT_THAT(spellCheckingLanguages({"POSIX", "C"}), IsEmpty());
    // Nothing is left of these after the cut.
    EXPECT_THAT(spellCheckingLanguages({".UTF-8", "@euro", ""}), IsEmpty());
    EXPECT_THAT(spellCheckingLanguages({}), IsEmpty());
}

}  // namespace
}  // namespace kestrino
