/*
 * Runs percentEncoded over a table: letters, digits and -._~ stay, as do bytes named in alsoKept,
 * while the others become % and two upper-case hex digits.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/PercentEncoding.h"

namespace kestrino {
namespace {

struct Case {
    const char* name;
    std::string text;
    std::string_view alsoKept;
    std::string expected;
};

class PercentEncodingTest : public testing::TestWithParam<Case> {};

TEST_P(PercentEncodingTest, EscapesAllButTheKeptBytes) {
    EXPECT_EQ(percentEncoded(GetParam().text, GetParam().alsoKept), GetParam().expected);
}

// The length 3 in the last case keeps its leading NUL, at which the text would otherwise end.
const Case cases[] = {
    {"Empty", "", "", ""},
    {"Unreserved", "AZaz09-._~", "", "AZaz09-._~"},
    {"Delimiters", "&=+%#?/ ", "", "%26%3D%2B%25%23%3F%2F%20"},
    {"KeptByTheCaller", "a+b c", "+", "a+b%20c"},
    {"UpperCaseDigits", "\xC3\xA9\xFF", "", "%C3%A9%FF"},
    {"ControlsAndNul", std::string("\0\t\x7F", 3), "", "%00%09%7F"},
};

// GoogleTest needs these names to be unique and alphanumeric.
std::string caseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PercentEncodingTest, testing::ValuesIn(cases), caseName);

}  // namespace
}  // namespace kestrino
