// When a transfer the engine calls finished is whole.
#include <gtest/gtest.h>

#include "downloads/TransferLength.h"

namespace kestrino {
namespace {

TEST(TransferLengthTest, OnlyAnUnencodedBodyIsMeasuredAgainstItsAnnouncedLength) {
    struct Case {
        std::uint64_t announced;
        std::string_view coding;
        std::uint64_t received;
        bool whole;
    };
    const Case cases[] = {
        {300000, "", 300000, true},
        {300000, "", 150000, false},
        {300000, "", 299999, false},
        {300000, "identity", 150000, false},
        {300000, " Identity ", 150000, false},
        {0, "", 150000, true},  // no length announced (chunked): nothing to measure
        // Compressed: the announced length counts the compressed bytes, more or fewer than the
        // decoded ones the engine writes.
        {300093, "gzip", 300000, true},
        {1200, "gzip", 300000, true},
        {300093, "br", 300000, true},
        {300093, "identityx", 300000, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(receivedWholeBody(c.announced, c.coding, c.received), c.whole)
            << c.announced << " [" << c.coding << "] " << c.received;
    }
}

}  // namespace
}  // namespace kestrino
