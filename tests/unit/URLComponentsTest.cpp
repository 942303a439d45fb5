/*
 * Pins down how parseURL splits text into URLComponents. The first suite parses each accepted text
 * and compares the whole struct with its table row; the second lists texts that must give no
 * components at all. Two distinctions run through the table: an absent part differs from an empty
 * one, and the path is percent-decoded and can lose a trailing slash while query and fragment stay
 * as written.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "navigation/URLComponents.h"

namespace kestrino {

// Readable failure messages for whole-struct comparisons.
void PrintTo(const URLComponents& url, std::ostream* os) {
    const auto part = [os](const char* name, const std::optional<std::string>& value) {
        *os << name << '=' << (value ? "'" + *value + "'" : std::string("<absent>")) << ' ';
    };
    part("scheme", url.scheme);
    part("user", url.user);
    part("password", url.password);
    part("host", url.host);
    part("port", url.port);
    *os << "path='" << url.path << "' ";
    part("query", url.query);
    part("fragment", url.fragment);
    *os << "absolute='" << url.absoluteString << "'";
}

namespace {

struct ParseCase {
    const char* name;
    // A view into a string literal, which lives as long as the program, so the table can hold it
    // without a copy.
    std::string_view text;
    // In a row, {} for an optional part means absent and "" means present but empty. For the path,
    // which is not optional, "" is what a text without a path gives. The last {} is the
    // absoluteString.
    URLComponents expected;  // absoluteString is filled in from text
};

// Lets googletest show a failing parameter by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const ParseCase& testCase) {
    return os << testCase.name;
}

// Names have to be unique within the suite and free of spaces and punctuation, or googletest
// refuses them.
std::string parseCaseName(const testing::TestParamInfo<ParseCase>& param) {
    return param.param.name;
}

class URLComponentsParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(URLComponentsParseTest, ReportsComponentsAsWritten) {
    const ParseCase& testCase = GetParam();
    URLComponents expected = testCase.expected;
    expected.absoluteString = std::string(testCase.text);

    const std::optional<URLComponents> parsed = parseURL(testCase.text);

    // Stops the test here on failure, because dereferencing an empty optional below would be
    // undefined.
    ASSERT_TRUE(parsed.has_value()) << testCase.text;
    EXPECT_EQ(*parsed, expected) << testCase.text;
}

// Field order: scheme, user, password, host, port, path, query, fragment.
const ParseCase parseCases[] = {
    {"AllParts",
     "https://user:pw@example.test:8443/a/b?x=1&y#frag",
     {"https", "user", "pw", "example.test", "8443", "/a/b", "x=1&y", "frag", {}}},
    {"NoPortNoUserInfoNoQuery",
     "https://example.test/a",
     {"https", {}, {}, "example.test", {}, "/a", {}, {}, {}}},
    {"StatedDefaultPortIsKept",
     "https://example.test:443/a",
     {"https", {}, {}, "example.test", "443", "/a", {}, {}, {}}},
    {"BareColonIsAnEmptyPort",
     "https://example.test:/a",
     {"https", {}, {}, "example.test", "", "/a", {}, {}, {}}},
    {"UserWithoutPassword",
     "https://user@example.test/",
     {"https", "user", {}, "example.test", {}, "/", {}, {}, {}}},
    {"EmptyUserInfo",
     "https://@example.test/",
     {"https", "", {}, "example.test", {}, "/", {}, {}, {}}},
    {"PasswordSplitAtFirstColon",
     "https://user:p:w@example.test/",
     {"https", "user", "p:w", "example.test", {}, "/", {}, {}, {}}},
    {"EmptyUserWithPassword",
     "https://:pw@example.test/",
     {"https", "", "pw", "example.test", {}, "/", {}, {}, {}}},
    {"BareQuestionMarkIsAnEmptyQuery",
     "https://example.test/a?",
     {"https", {}, {}, "example.test", {}, "/a", "", {}, {}}},
    {"BareHashIsAnEmptyFragment",
     "https://example.test/a#",
     {"https", {}, {}, "example.test", {}, "/a", {}, "", {}}},
    {"QueryAndFragmentStayEncoded",
     "https://example.test/?a=%2B+b#%41",
     {"https", {}, {}, "example.test", {}, "/", "a=%2B+b", "%41", {}}},
    {"NoPathIsEmpty",
     "https://example.test",
     {"https", {}, {}, "example.test", {}, "", {}, {}, {}}},
    {"RootPathKeepsItsSlash",
     "https://example.test/",
     {"https", {}, {}, "example.test", {}, "/", {}, {}, {}}},
    {"TrailingSlashIsStripped",
     "https://example.test/a/b/",
     {"https", {}, {}, "example.test", {}, "/a/b", {}, {}, {}}},
    {"OnlyOneTrailingSlashIsStripped",
     "https://example.test/a//",
     {"https", {}, {}, "example.test", {}, "/a/", {}, {}, {}}},
    {"EmptyLeadingSegmentIsKept",
     "https://example.test//a",
     {"https", {}, {}, "example.test", {}, "//a", {}, {}, {}}},
    {"PathIsPercentDecoded",
     "https://example.test/app/%6Bestrino%2Fx%20y",
     {"https", {}, {}, "example.test", {}, "/app/kestrino/x y", {}, {}, {}}},
    {"PlusInPathStaysPlus",
     "https://example.test/a+b%2B",
     {"https", {}, {}, "example.test", {}, "/a+b+", {}, {}, {}}},
    {"SchemeAndHostKeepTheirCase",
     "HTTPS://Example.TEST/A",
     {"HTTPS", {}, {}, "Example.TEST", {}, "/A", {}, {}, {}}},
    {"IPv6HostWithoutBrackets",
     "https://[::1]:8080/",
     {"https", {}, {}, "::1", "8080", "/", {}, {}, {}}},
    {"MailtoHasNoHost",
     "mailto:someone@example.test?subject=hi",
     {"mailto", {}, {}, {}, {}, "someone@example.test", "subject=hi", {}, {}}},
    {"AboutBlankHasNoHost", "about:blank", {"about", {}, {}, {}, {}, "blank", {}, {}, {}}},
    {"EmptyAuthorityIsAnEmptyHost",
     "file:///etc/hosts",
     {"file", {}, {}, "", {}, "/etc/hosts", {}, {}, {}}},
    {"RelativeReferenceHasNoScheme",
     "//example.test/a",
     {{}, {}, {}, "example.test", {}, "/a", {}, {}, {}}},
    {"AbsolutePathOnly", "/a/b/", {{}, {}, {}, {}, {}, "/a/b", {}, {}, {}}},
    {"EmptyText", "", {{}, {}, {}, {}, {}, "", {}, {}, {}}},
};

// Two path rules from the table need care. Decoding turns %2F into a plain slash, so
// "/app/%6Bestrino%2Fx%20y" becomes "/app/kestrino/x y" and its original segments can no longer be
// told apart. Stripping takes one slash at most and spares the root: "/a//" gives "/a/" and "/"
// stays "/".
INSTANTIATE_TEST_SUITE_P(Cases, URLComponentsParseTest, testing::ValuesIn(parseCases),
                         parseCaseName);

TEST(URLComponentsTest, DecodedNulByteStaysInThePath) {
    const auto parsed = parseURL("https://example.test/a%00b");

    ASSERT_TRUE(parsed.has_value());
    // The length is stated because a view built from the bare literal would end at the NUL and
    // compare only "/a".
    EXPECT_EQ(parsed->path, std::string_view("/a\0b", 4));
}

class URLComponentsRejectTest : public testing::TestWithParam<std::string_view> {};

// Rejection covers the whole text: one bad character gives nullopt, not the parts that were
// readable before it.
TEST_P(URLComponentsRejectTest, UnparseableTextGivesNoComponents) {
    EXPECT_EQ(parseURL(GetParam()), std::nullopt) << GetParam();
}

// The texts hold a raw space in path, front or host, a percent sign without two hex digits, a
// second hash, and a raw NUL. The last needs its length: the address has 21 characters and the NUL
// is the 22nd. Without it the view would end before the NUL and hold a valid URL.
INSTANTIATE_TEST_SUITE_P(Cases, URLComponentsRejectTest,
                         testing::Values("https://example.test/a b", "https://example.test/%zz",
                                         "https://example.test/%2", " https://example.test/",
                                         "https://exa mple.test/", "https://example.test/#a#b",
                                         std::string_view("https://example.test/\0", 22)));

}  // namespace
}  // namespace kestrino
