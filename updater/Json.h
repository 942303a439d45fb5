#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrino::update {

// One value of a JSON text (RFC 8259).
struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };

    // Declared so that the pairs of members below never ask, while this type is still
    // incomplete, whether it can be made from nothing (clang with libstdc++ refuses that).
    JsonValue() = default;

    Kind kind = Kind::null;
    bool boolean = false;
    // A string's decoded text, or a number exactly as written (so that no precision is lost
    // before the reader of the value decides what it needs).
    std::string text;
    std::vector<JsonValue> items;
    // In the order written; every key appears once.
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member with this key, or nullptr when the value is not an object or has no such key.
    const JsonValue* member(std::string_view key) const;
};

// A strict reader for data that arrives from the network: the whole input must be one JSON text
// in UTF-8 with nothing but whitespace after it. It refuses what parsers disagree about rather
// than picking a meaning: duplicate keys, lone surrogate escapes, a byte order mark, invalid
// UTF-8. Nesting deeper than maxDepth is refused too, so no input can exhaust the stack.
struct JsonParse {
    std::optional<JsonValue> value;
    std::string error;  // why the input was refused, for the log; empty on success
};

inline constexpr int maxJsonDepth = 32;

JsonParse parseJson(std::string_view input);

}  // namespace kestrino::update
