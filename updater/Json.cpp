/*
 * Turns one JSON text into a tree of JsonValue, or into a short reason for refusing it. parseJson
 * hands the input to a Parser, which checks all of it as UTF-8 and then descends recursively from
 * parseValue through objects and arrays, moving one shared cursor that never goes back. A step
 * that fails records its reason and returns false, and its callers pass that false straight up, so
 * a half-built tree is never handed out. JsonValue::member then looks keys up in the finished
 * tree.
 */
#include "updater/Json.h"

#include <cstdint>
#include <set>

namespace kestrino::update {

// A linear scan; the parser refuses duplicate keys, so in a parsed value the first match is the
// only one. The pointer leads into this value's own vector and is good only while the value lives
// and its members stay unchanged.
const JsonValue* JsonValue::member(std::string_view key) const {
    for (const auto& [name, value] : members) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

// Checks that the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool isValidUTF8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++index;
            continue;
        }
        // C0 and C1 could only begin overlong forms of ASCII, so they are not accepted as leads,
        // and two-byte sequences need no overlong test below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
        } else {
            return false;
        }
        // Must come before the loop, which reads the continuation bytes without a bounds check of
        // its own. The subtraction cannot wrap, because index is below the size here.
        if (text.size() - index < length) {
            return false;
        }
        for (std::size_t offset = 1; offset < length; ++offset) {
            const auto next = static_cast<unsigned char>(text[index + offset]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the
            // euro sign.
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // The lead alone does not rule these out: E0 80 AF folds to 0x2F, a slash spelled in three
        // bytes, and F4 90 80 80 to 0x110000, just past the limit.
        const bool overlong =
            (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (overlong || surrogate || codePoint > 0x10FFFF) {
            return false;
        }
        index += length;
    }
    return true;
}

// Expects a code point up to U+10FFFF that is no surrogate, which parseString ensures. U+00E9
// takes the second branch and becomes C3 A9.
void appendUTF8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0u | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0u | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    } else {
        out.push_back(static_cast<char>(0xF0u | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 12) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    }
}

// Good for one parse only, since the cursor and the error are never reset. It recurses once per
// nested container, with the depth passed along as an argument.
class Parser {
public:
    explicit Parser(std::string_view input) : input_(input) {}

    JsonParse parseDocument() {
        JsonParse result;
        // Done first for the whole input, so that parseString can copy bytes from 0x80 up without
        // looking at them again.
        if (!isValidUTF8(input_)) {
            result.error = "not UTF-8";
            return result;
        }
        JsonValue value;
        skipWhitespace();
        if (!parseValue(value, 0)) {
            result.error = error_;
            return result;
        }
        skipWhitespace();
        // Without this test, input such as "1 2" would pass as the number 1.
        if (position_ != input_.size()) {
            result.error = "trailing characters after the value";
            return result;
        }
        result.value = std::move(value);
        return result;
    }

private:
    // Keeps the first reason, the one nearest the actual trouble, and always returns false so that
    // a caller can fail and return in one statement.
    bool fail(const char* why) {
        if (error_.empty()) {
            error_ = why;
        }
        return false;
    }
    bool atEnd() const { return position_ >= input_.size(); }
    // Callers must rule out atEnd first; the index is not checked here.
    char peek() const { return input_[position_]; }

    void skipWhitespace() {
        // JSON allows just these four characters, so isspace, which also takes vertical tab and
        // form feed, would be too generous.
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++position_;
        }
    }

    bool consumeWord(std::string_view word) {
        // substr shortens itself at the end of the input, so "tru" simply compares unequal. What
        // follows the word is not examined: in "truex" the x is left for the caller, which refuses
        // it.
        if (input_.substr(position_, word.size()) != word) {
            return fail("unknown literal");
        }
        position_ += word.size();
        return true;
    }

    // Chooses the parser from the first character and expects the caller to have skipped
    // whitespace and to pass a fresh value. The depth is the number of containers already open
    // around this value.
    bool parseValue(JsonValue& value, int depth) {
        if (atEnd()) {
            return fail("unexpected end of input");
        }
        switch (peek()) {
            case '{':
                return parseObject(value, depth);
            case '[':
                return parseArray(value, depth);
            case '"':
                value.kind = JsonValue::Kind::string;
                return parseString(value.text);
            case 't':
                value.kind = JsonValue::Kind::boolean;
                value.boolean = true;
                return consumeWord("true");
            case 'f':
                value.kind = JsonValue::Kind::boolean;
                value.boolean = false;
                return consumeWord("false");
            case 'n':
                value.kind = JsonValue::Kind::null;
                return consumeWord("null");
            default:
                // Every other character ends up here, stray punctuation included; parseNumber
                // refuses whatever does not begin like a number.
                value.kind = JsonValue::Kind::number;
                return parseNumber(value.text);
        }
    }

    bool parseObject(JsonValue& value, int depth) {
        // The outermost container has depth 0, so 32 nested containers are accepted and the 33rd
        // is refused. Objects and arrays share the count.
        if (depth >= maxJsonDepth) {
            return fail("nested too deeply");
        }
        value.kind = JsonValue::Kind::object;
        ++position_;
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
            ++position_;
            return true;
        }
        std::set<std::string, std::less<>> keys;
        while (true) {
            skipWhitespace();
            // Also reached after a comma, which is why a trailing comma as in {"a":1,} is refused.
            if (atEnd() || peek() != '"') {
                return fail("expected a key");
            }
            std::string key;
            if (!parseString(key)) {
                return false;
            }
            // The set takes a copy, because the key itself is moved into members further down.
            if (!keys.insert(key).second) {
                return fail("duplicate key");
            }
            skipWhitespace();
            if (atEnd() || peek() != ':') {
                return fail("expected ':'");
            }
            ++position_;
            skipWhitespace();
            JsonValue member;
            if (!parseValue(member, depth + 1)) {
                return false;
            }
            value.members.emplace_back(std::move(key), std::move(member));
            skipWhitespace();
            if (atEnd()) {
                return fail("unexpected end of input");
            }
            if (peek() == '}') {
                ++position_;
                return true;
            }
            if (peek() != ',') {
                return fail("expected ',' or '}'");
            }
            ++position_;
        }
    }

    bool parseArray(JsonValue& value, int depth) {
        if (depth >= maxJsonDepth) {
            return fail("nested too deeply");
        }
        value.kind = JsonValue::Kind::array;
        ++position_;
        skipWhitespace();
        // The empty array is settled before the loop, which insists on a value at each turn. For
        // the same reason "[1,]" fails: parseValue meets the bracket and finds no value there.
        if (!atEnd() && peek() == ']') {
            ++position_;
            return true;
        }
        while (true) {
            skipWhitespace();
            JsonValue item;
            if (!parseValue(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            skipWhitespace();
            if (atEnd()) {
                return fail("unexpected end of input");
            }
            if (peek() == ']') {
                ++position_;
                return true;
            }
            if (peek() != ',') {
                return fail("expected ',' or ']'");
            }
            ++position_;
        }
    }

    // Reads the four digits after a backslash and u, in either case, and leaves the cursor behind
    // them. The result is one UTF-16 unit, at most 0xFFFF, which may be half of a surrogate pair;
    // the caller sorts that out.
    bool parseHex4(std::uint32_t& unit) {
        if (input_.size() - position_ < 4) {
            return fail("truncated escape");
        }
        unit = 0;
        for (int count = 0; count < 4; ++count) {
            const char digit = input_[position_++];
            unit <<= 4;
            if (digit >= '0' && digit <= '9') {
                unit |= static_cast<std::uint32_t>(digit - '0');
            } else if (digit >= 'a' && digit <= 'f') {
                unit |= static_cast<std::uint32_t>(digit - 'a' + 10);
            } else if (digit >= 'A' && digit <= 'F') {
                unit |= static_cast<std::uint32_t>(digit - 'A' + 10);
            } else {
                return fail("bad \\u escape");
            }
        }
        return true;
    }

    // Starts on the opening quote and ends just past the closing one. Decoded text is appended to
    // out, so callers pass an empty string.
    bool parseString(std::string& out) {
        ++position_;  // the opening quote
        while (true) {
            if (atEnd()) {
                return fail("unterminated string");
            }
            const char character = input_[position_++];
            if (character == '"') {
                return true;
            }
            // Where char is signed, the bytes of non-ASCII text are negative; without the cast
            // they would be refused as control characters.
            if (static_cast<unsigned char>(character) < 0x20) {
                return fail("control character in a string");
            }
            if (character != '\\') {
                out.push_back(character);
                continue;
            }
            if (atEnd()) {
                return fail("unterminated string");
            }
            const char escape = input_[position_++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(escape);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!parseHex4(unit)) {
                        return false;
                    }
                    // A low half is only valid right after a high one, and that case consumes it
                    // below, so one met here has no partner.
                    if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        return fail("lone low surrogate");
                    }
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (input_.substr(position_, 2) != "\\u") {
                            return fail("lone high surrogate");
                        }
                        position_ += 2;
                        if (!parseHex4(low)) {
                            return false;
                        }
                        if (low < 0xDC00 || low > 0xDFFF) {
                            return fail("lone high surrogate");
                        }
                        // Each half carries ten bits, offset by 0x10000: D83D DE00 gives 0x10000 +
                        // 0xF400 + 0x200 = 0x1F600.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    // An escaped U+0000 is accepted and puts a zero byte into the string, so the
                    // text must be read by its length and not as a C string.
                    appendUTF8(out, unit);
                    break;
                }
                default:
                    return fail("unknown escape");
            }
        }
    }

    bool isDigit() const { return !atEnd() && peek() >= '0' && peek() <= '9'; }

    // Checks the grammar only and converts nothing, so a number of any size or precision passes
    // and is kept as written.
    bool parseNumber(std::string& out) {
        const std::size_t start = position_;
        if (!atEnd() && peek() == '-') {
            ++position_;
        }
        if (!isDigit()) {
            return fail("unexpected character");
        }
        // A leading zero stands alone: in "012" the number ends after the 0, and the caller then
        // refuses the 1.
        if (peek() == '0') {
            ++position_;
        } else {
            while (isDigit()) {
                ++position_;
            }
        }
        if (!atEnd() && peek() == '.') {
            ++position_;
            if (!isDigit()) {
                return fail("bad number");
            }
            while (isDigit()) {
                ++position_;
            }
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++position_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) {
                ++position_;
            }
            if (!isDigit()) {
                return fail("bad number");
            }
            while (isDigit()) {
                ++position_;
            }
        }
        out.assign(input_.substr(start, position_ - start));
        return true;
    }

    std::string_view input_;
    // Never exceeds input_.size(); the substr calls and the subtraction in parseHex4 depend on
    // that.
    std::size_t position_ = 0;
    std::string error_;
};

}  // namespace

// The result owns its strings, so the input need not outlive this call.
JsonParse parseJson(std::string_view input) {
    return Parser(input).parseDocument();
}

}  // namespace kestrino::update
