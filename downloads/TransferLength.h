#pragma once

#include <cstdint>
#include <string_view>

namespace kestrino {

// Whether a transfer that the engine reports as finished received the whole body its response
// announced. The engine also reports a transfer that the server cut short as finished.
//
// announcedLength is the response's Content-Length (0 when none was sent); contentEncoding is its
// Content-Encoding header (empty when none). The length counts the bytes as sent: under a content
// coding (gzip, br, ...) the engine counts and writes the decoded bytes, a different number, and
// the decoder itself fails a stream cut short, so only an unencoded body is measured here.
bool receivedWholeBody(std::uint64_t announcedLength, std::string_view contentEncoding,
                       std::uint64_t received);

}  // namespace kestrino
