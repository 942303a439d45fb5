// parseUpdateFeed (and the JSON reader under it) on any text from the update server: a feed is
// read only when every field holds, and what is read survives being written out and read again.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "updater/Json.h"
#include "updater/UpdateFeed.h"
#include "updater/Version.h"

using kestrino::update::JsonValue;

namespace {

// Escapes only what JSON demands: the quote, the backslash and bytes below 0x20. Everything else
// is copied byte for byte, so a UTF-8 sequence passes through whole.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Compact JSON with the members in their order; numbers as written.
std::string written(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::null:
            return "null";
        case JsonValue::Kind::boolean:
            return value.boolean ? "true" : "false";
        case JsonValue::Kind::number:
            // Converting to a floating-point number and back could change the digits, and the
            // comparison of texts in the test would then fail.
            return value.text;
        case JsonValue::Kind::string:
            return quoted(value.text);
        case JsonValue::Kind::array: {
            std::string out = "[";
            for (const auto& item : value.items) {
                // While out holds just the bracket its size is 1 and no comma is due: the items 1
                // and 2 give "[1", then "[1,2".
                out += (out.size() > 1 ? "," : "") + written(item);
            }
            return out + "]";
        }
        case JsonValue::Kind::object: {
            std::string out = "{";
            for (const auto& [key, member] : value.members) {
                out += (out.size() > 1 ? "," : "") + quoted(key) + ":" + written(member);
            }
            return out + "}";
        }
    }
    // Reached only if kind holds something other than the enumerators above, each of which
    // returns.
    return {};
}

std::string base64(const unsigned char* bytes, std::size_t size) {
    // The length macro counts the terminating NUL, which sodium writes into the string too: 64
    // bytes need 89 characters here, and 88 remain.
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating NUL
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrino::fuzz::text(data, size);

    // The JSON reader is tested on its own first, so input that is JSON but no feed still
    // exercises it before the early return below.
    const auto json = kestrino::update::parseJson(input);
    FUZZ_CHECK(json.value.has_value() == json.error.empty());
    if (json.value) {
        // Strings are valid UTF-8 and every key is there once, so the value writes out as JSON
        // that reads back the same.
        const std::string text = written(*json.value);
        const auto again = kestrino::update::parseJson(text);
        // Comparing the written texts covers the order of members and the spelling of numbers as
        // well as the values.
        FUZZ_CHECK(again.value && written(*again.value) == text);
    }

    const auto parse = kestrino::update::parseUpdateFeed(input);
    FUZZ_CHECK(parse.feed.has_value() == parse.error.empty());
    if (!parse.feed) {
        return 0;
    }
    const auto& feed = *parse.feed;
    // The feed reader must not accept text that the JSON reader refuses.
    FUZZ_CHECK(json.value && json.value->kind == JsonValue::Kind::object);
    FUZZ_CHECK(input.size() <= kestrino::update::maxFeedBytes);
    FUZZ_CHECK(kestrino::update::Version::parse(feed.versionText) == feed.version);
    FUZZ_CHECK(feed.package.size > 0 && feed.package.size <= kestrino::update::maxPackageBytes);
    FUZZ_CHECK(feed.package.url.starts_with("https://"));
    const std::string& name = feed.package.fileName;
    // The name has to be a single path component. Refusing a leading dot rules out "." and ".."
    // along with hidden files.
    FUZZ_CHECK(!name.empty() && name.front() != '.' && name.find('/') == std::string::npos);
    FUZZ_CHECK(kestrino::fuzz::before(feed.package.url, "?#").ends_with("/" + name));

    // The same feed, written by us, reads back with the same fields.
    const auto& signature = feed.package.signature;
    // Free text goes through quoted(), while base64 has no character that needs an escape. The
    // file name is left out on purpose of the members, because the reader has to derive it from
    // the address again.
    const std::string rewritten = "{\"version\":" + quoted(feed.versionText) +
                                  ",\"releaseNotes\":" + quoted(feed.releaseNotes) +
                                  ",\"package\":{\"url\":" + quoted(feed.package.url) +
                                  ",\"size\":" + std::to_string(feed.package.size) +
                                  ",\"signature\":\"" + base64(signature.data(), signature.size()) +
                                  "\"}}";
    const auto reread = kestrino::update::parseUpdateFeed(rewritten);
    FUZZ_CHECK(reread.feed);
    FUZZ_CHECK(reread.feed->versionText == feed.versionText &&
               reread.feed->releaseNotes == feed.releaseNotes &&
               reread.feed->package.url == feed.package.url &&
               reread.feed->package.fileName == name &&
               reread.feed->package.size == feed.package.size &&
               reread.feed->package.signature == signature);
    return 0;
}
