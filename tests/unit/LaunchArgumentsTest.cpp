#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/LaunchArguments.h"

namespace kestrino::desktop {
namespace {

using ::testing::ElementsAre;

TEST(LaunchArgumentsTest, OptionsStayOutAndTheRestGoesInOrder) {
    EXPECT_THAT(
        forwardedArguments({"kestrino", "--verbose", "https://example.test/a", "-", "file.txt", "",
                            "--", "kestrino://open"}),
        ElementsAre("kestrino", "https://example.test/a", "file.txt", "", "kestrino://open"));
    // The program's own name is never judged.
    EXPECT_THAT(forwardedArguments({"-kestrino\xff"}), ElementsAre("-kestrino\xff"));
    EXPECT_THAT(forwardedArguments({}), ::testing::IsEmpty());
}

TEST(LaunchArgumentsTest, BytesThatAreNoUtf8ArePercentEncodedInAddressesOnly) {
    struct Case {
        std::string argument;
        std::string forwarded;
    };
    const Case cases[] = {
        {"https://example.test/caf\xc3\xa9", "https://example.test/caf\xc3\xa9"},
        {"https://example.test/\xe3\x81\x82?q=\xe6\x97\xa5",
         "https://example.test/\xe3\x81\x82?q=\xe6\x97\xa5"},
        {"https://example.test/\xff", "https://example.test/%FF"},
        {"https://example.test/caf\xe9/x", "https://example.test/caf%E9/x"},
        // A sequence cut short: each of its bytes on its own.
        {"https://example.test/\xe3\x81", "https://example.test/%E3%81"},
        {"https://example.test/\xe3\x81z", "https://example.test/%E3%81z"},
        // Forms UTF-8 forbids: overlong, a surrogate, above U+10FFFF, a lone continuation.
        {"https://example.test/\xc0\xaf", "https://example.test/%C0%AF"},
        {"https://example.test/\xe0\x80\xaf", "https://example.test/%E0%80%AF"},
        {"https://example.test/\xed\xa0\x80", "https://example.test/%ED%A0%80"},
        {"https://example.test/\xf4\x90\x80\x80", "https://example.test/%F4%90%80%80"},
        {"https://example.test/\xf0\x9f\x98\x80\x80", "https://example.test/\xf0\x9f\x98\x80%80"},
        {"x-scheme+1.2:\xff", "x-scheme+1.2:%FF"},
        // Not an address: a file name GLib turns into a URI itself.
        {"caf\xe9.txt", "caf\xe9.txt"},
        {"/home/me/caf\xe9:1", "/home/me/caf\xe9:1"},
        {"1http:\xff", "1http:\xff"},
        {"ht tp:\xff", "ht tp:\xff"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(forwardedArguments({"kestrino", c.argument}),
                    ElementsAre("kestrino", c.forwarded))
            << c.argument;
    }
}

}  // namespace
}  // namespace kestrino::desktop
