// Versions compare numerically, part by part.
#include <gtest/gtest.h>

#include "updater/Version.h"

namespace kestrino::update {
namespace {

// Pins down how versions are read and ordered: parts compare as numbers from the left, absent
// parts count as zero, and text other than digits separated by single dots is refused. The tests
// run tables through Version::parse and compare two results only once both have parsed. The
// equality test borrows this pair for two spellings of one version, where neither is older.
struct Comparison {
    const char* older;
    const char* newer;
};

TEST(UpdateVersionTest, ComparesPartsAsNumbers) {
    // "1.9" before "1.10" fails if parts are compared as text, and "1.007" reads as 1.7. The
    // twenty-digit part is above 18446744073709551615, the largest 64-bit value, so parts may not
    // be squeezed into a machine integer.
    const Comparison cases[] = {
        {"1.0.0", "1.0.1"}, {"1.9", "1.10"},  {"1.2.9", "1.10.0"},
        {"1.2", "1.2.1"},   {"9", "10"},      {"0.9.99", "1"},
        {"2", "2.0.0.1"},   {"1.007", "1.8"}, {"99999999999999999999", "100000000000000000000"},
        {"1.0.0", "2.0.0"},
    };
    for (const auto& [older, newer] : cases) {
        const auto a = Version::parse(older);
        const auto b = Version::parse(newer);
        ASSERT_TRUE(a && b) << older << " " << newer;
        EXPECT_LT(*a, *b) << older << " < " << newer;
        EXPECT_GT(*b, *a) << newer << " > " << older;
        EXPECT_NE(*a, *b);
    }
}

TEST(UpdateVersionTest, TrailingZerosAndLeadingZerosDoNotMatter) {
    const Comparison equal[] = {
        {"1.2", "1.2.0"}, {"1.2.0.0", "1.2"}, {"01.002", "1.2"}, {"0", "0.0"}, {"000", "0"}};
    for (const auto& [left, right] : equal) {
        const auto a = Version::parse(left);
        const auto b = Version::parse(right);
        ASSERT_TRUE(a && b) << left << " " << right;
        EXPECT_EQ(*a, *b) << left << " == " << right;
    }
}

TEST(UpdateVersionTest, RefusesWhatIsNotDotSeparatedNumbers) {
    for (const char* text :
         {"", ".", "1.", ".1", "1..2", "1.0-beta", "1.0~rc1", "v1.0", "+1", "-1", "1 .0", " 1.0",
          "1.0 ", "1,0", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17", "１.０"}) {
        EXPECT_FALSE(Version::parse(text).has_value()) << '"' << text << '"';
    }
    // Sixteen parts are the most that parse; the list above refuses seventeen.
    EXPECT_TRUE(Version::parse("1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16").has_value());
}

}  // namespace
}  // namespace kestrino::update
