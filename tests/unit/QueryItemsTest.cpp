/*
 * Checks the conversion between query text and lists of items in both directions, plus the lookup
 * of an item by name. An item's value is optional, and the difference between "a" (no value) and
 * "a=" (empty value) has to survive reading, writing and reading back. Reading gives an optional
 * list, where nullopt means no query or an undecodable one and an empty list means an empty query.
 * Two tables drive the parameterised tests, one for reading alone and one for writing followed by
 * reading.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/QueryItems.h"

namespace kestrino {

// Internal linkage: each test file that prints items carries its own copy.
static void PrintTo(const QueryItem& item, std::ostream* os) {
    *os << '(' << '\'' << item.name << '\'' << ", "
        << (item.value ? "'" + *item.value + "'" : std::string("<no value>")) << ')';
}

namespace {

using Items = std::vector<QueryItem>;

// An item written without "=". Its value is nullopt, which does not compare equal to an empty
// text.
QueryItem bare(std::string name) {
    return {std::move(name), std::nullopt};
}

struct ReadCase {
    const char* name;
    // A view with its own length, because one row holds raw NUL bytes and a plain C string would
    // end at the first.
    std::string_view query;
    // nullopt means that the whole query is rejected, not just the item at fault.
    std::optional<Items> expected;
};

// GoogleTest uses this to print the parameter in its output; without it the struct would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const ReadCase& testCase) {
    return os << testCase.name;
}

// Becomes part of the test's name, so the names in the table must be unique and hold no spaces or
// punctuation.
std::string readCaseName(const testing::TestParamInfo<ReadCase>& param) {
    return param.param.name;
}

class QueryItemsReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(QueryItemsReadTest, SplitsAndDecodes) {
    EXPECT_EQ(readQueryItems(GetParam().query), GetParam().expected) << GetParam().query;
}

// The rows fix the order of work: split at "&", then at the first "=", and decode last, so "d=%26"
// is one item with the value "&". Empty pieces count, so "&&" gives three bare items, yet "" gives
// none. Decoded text must be valid UTF-8, and one bad item rejects all: "code=x&state=%FE" gives
// nullopt although code is fine.
const ReadCase readCases[] = {
    {"Empty", "", Items{}},
    {"OneItem", "code=abc", Items{{"code", "abc"}}},
    {"BareName", "code", Items{bare("code")}},
    {"EmptyValue", "code=", Items{{"code", ""}}},
    {"DuplicatesKeptInOrder", "a&a=&a=1", Items{bare("a"), {"a", ""}, {"a", "1"}}},
    {"PlusStaysPlus", "b=x+y", Items{{"b", "x+y"}}},
    {"EncodedPlus", "c=%2B", Items{{"c", "+"}}},
    {"EncodedAmpersand", "d=%26", Items{{"d", "&"}}},
    {"SplitAtFirstEquals", "f=b=c", Items{{"f", "b=c"}}},
    {"EmptyName", "=v", Items{{"", "v"}}},
    {"EmptyItemsKept", "&&", Items{bare(""), bare(""), bare("")}},
    {"TrailingEmptyItems", "code=x&&", Items{{"code", "x"}, bare(""), bare("")}},
    {"NamesDecodedToo", "%63ode=%C3%A9", Items{{"code", "\xC3\xA9"}}},
    {"SpaceEscape", "a=x%20y", Items{{"a", "x y"}}},
    {"DecodedNulKept", "a=x%00y", Items{{"a", std::string("x\0y", 3)}}},
    {"RawNulKept", std::string_view("a\0b=x\0%79", 9),
     Items{{std::string("a\0b", 3), std::string("x\0y", 3)}}},
    {"FourByteCharacter", "a=%F0%9F%91%8D", Items{{"a", "\xF0\x9F\x91\x8D"}}},
    {"RawUTF8", "a=\xC3\xA9", Items{{"a", "\xC3\xA9"}}},
    {"InvalidByte", "a=%FF", std::nullopt},
    {"TruncatedSequence", "a=%C3", std::nullopt},
    {"BadContinuation", "a=%C3%28", std::nullopt},
    {"OverlongForm", "a=%C0%AF", std::nullopt},
    {"Surrogate", "a=%ED%A0%80", std::nullopt},
    {"AboveUnicodeRange", "a=%F4%90%80%80", std::nullopt},
    {"InvalidName", "%FF=1", std::nullopt},
    {"InvalidLaterItem", "code=x&state=%FE", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryItemsReadTest, testing::ValuesIn(readCases), readCaseName);

TEST(QueryItemsTest, MissingQueryDiffersFromEmptyQuery) {
    EXPECT_EQ(queryItems("https://example.test/a"), std::nullopt);
    // A fragment does not count as a query. In the last line below the "?" comes before "#", so
    // there is a query, and it is empty.
    EXPECT_EQ(queryItems("https://example.test/a#x=1"), std::nullopt);
    EXPECT_EQ(queryItems("https://example.test/a?"), Items{});
    EXPECT_EQ(queryItems("https://example.test/a?#x=1"), Items{});
}

// The encoded "?" in the path does not start the query, and "#" ends it, so "c=2&d" is not read.
TEST(QueryItemsTest, ReadsOnlyTheQueryOfAnAddress) {
    EXPECT_EQ(queryItems("https://example.test/p%3Fq=1?a=1&b#c=2&d"),
              (Items{{"a", "1"}, bare("b")}));
    EXPECT_EQ(queryItems("kestrino://oauth?code=x"), (Items{{"code", "x"}}));
    // The query itself is readable, but the raw space in the path makes the whole address
    // unacceptable.
    EXPECT_EQ(queryItems("https://example.test/a b?a=1"), std::nullopt);
}

TEST(QueryItemsTest, LookupTakesTheFirstItemOfAName) {
    const Items items{bare("a"), {"a", "1"}, {"b", "2"}, {"b", "3"}, {"", "empty"}};

    const QueryItem* a = firstItem(items, "a");
    ASSERT_NE(a, nullptr);
    // Compares addresses: the result points into the list and is not a copy, so the list must
    // outlive it.
    EXPECT_EQ(a, &items[0]);
    // The first item wins even without a value; the later "a=1" is not preferred.
    EXPECT_EQ(a->value, std::nullopt);

    const QueryItem* b = firstItem(items, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value, "2");

    EXPECT_EQ(firstItem(items, "c"), nullptr);
    // Names are matched with regard to case.
    EXPECT_EQ(firstItem(items, "A"), nullptr);
    EXPECT_EQ(firstItem(Items{}, "a"), nullptr);
    // An empty name is looked up like any other and is not treated as "nothing asked".
    ASSERT_NE(firstItem(items, ""), nullptr);
    EXPECT_EQ(firstItem(items, "")->value, "empty");
}

TEST(QueryItemsTest, WritesNamesValuesAndBareNamesInOrder) {
    EXPECT_EQ(writeQueryItems(Items{{"b", "1"}, bare("a"), {"c", ""}}), "b=1&a&c=");
    EXPECT_EQ(writeQueryItems(Items{}), "");
}

TEST(QueryItemsTest, KeepsPlusSignsOnlyWhenAsked) {
    const Items items{{"q", "a+b c"}, {"+", "%+"}};
    // By default "+" becomes %2B and a space %20, so a reader that takes "+" for a space still
    // gets the right text.
    EXPECT_EQ(writeQueryItems(items), "q=a%2Bb%20c&%2B=%25%2B");
    const std::string kept = writeQueryItems(items, PlusSign::kept);
    EXPECT_EQ(kept, "q=a+b%20c&+=%25+");
    // Reads back equal because readQueryItems leaves "+" alone. Percent signs are escaped in both
    // modes, otherwise the "%+" here could not be decoded.
    EXPECT_EQ(readQueryItems(kept), items);
}

struct RoundTripCase {
    const char* name;
    Items items;
};

std::ostream& operator<<(std::ostream& os, const RoundTripCase& testCase) {
    return os << testCase.name;
}

std::string roundTripCaseName(const testing::TestParamInfo<RoundTripCase>& param) {
    return param.param.name;
}

class QueryItemsRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(QueryItemsRoundTripTest, ReadsBackTheSameTexts) {
    const Items& items = GetParam().items;
    const std::string written = writeQueryItems(items);

    // Compared as lists, so order, duplicates and missing values all have to survive, not only the
    // texts.
    EXPECT_EQ(readQueryItems(written), items) << written;
    // The text is also a valid query inside an address, where '#' would end it.
    EXPECT_EQ(queryItems("https://example.test/?" + written), items) << written;
}

// Names and values full of delimiters, which must come out escaped to survive splitting. The NUL
// row passes the length 6, since the literal would otherwise end after "a". A list of one bare
// empty name cannot round-trip: it has nothing to write, and empty text reads back as no items.
const RoundTripCase roundTripCases[] = {
    {"Plain", {{"code", "abc"}, {"state", "xyz"}}},
    {"Separators", {{"a&b=c", "x&y=z&"}, {"=", "="}, {"&", "&"}}},
    {"PlusAndPercent", {{"v", "a+b %2B %25 %"}}},
    {"AddressDelimiters", {{"v", "#frag?q=1/p;x@h:1[]"}}},
    {"AddressAsValue", {{"authorize", "https://h.test/p?x=1&y=a%20b+c#f"}}},
    {"BareEmptyAndDuplicates", {bare("a"), {"a", ""}, {"a", "1"}, bare("b")}},
    {"EmptyNameWithValue", {{"", "v"}}},
    {"EmptyNamesAmongOthers", {bare(""), {"code", "x"}, bare("")}},
    {"NonASCII",
     {{"\xC3\xA9t\xC3\xA9", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xE2\x80\x94"}}},
    {"ControlsAndNul", {{"v", std::string("a\0b\r\n\t", 6)}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryItemsRoundTripTest, testing::ValuesIn(roundTripCases),
                         roundTripCaseName);

}  // namespace
}  // namespace kestrino
