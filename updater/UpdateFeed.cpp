/*
 * Turns the bytes of a feed into a checked UpdateFeed, or into the reason it was refused.
 * parseUpdateFeed works from the outside in: size, JSON syntax, presence and kind of the members,
 * then the content of each value. The first failure ends the parse through refused(). The feed is
 * filled field by field but returned only after the last check, so a caller gets either a complete
 * feed or none.
 */
#include "updater/UpdateFeed.h"

#include <algorithm>

#include "updater/Json.h"

namespace kestrino::update {

namespace {

// With the seven characters a download's name puts in front, a file name reaches 135 bytes at
// most, below the 255 that common Linux file systems allow.
constexpr std::size_t maxFileNameLength = 128;

FeedParse refused(std::string why) {
    return FeedParse{std::nullopt, std::move(why)};
}

// Null covers both a missing member and one of another kind, so a JSON null or a quoted number is
// refused just like an absent field.
const JsonValue* memberOfKind(const JsonValue& object, std::string_view key, JsonValue::Kind kind) {
    const JsonValue* value = object.member(key);
    return value && value->kind == kind ? value : nullptr;
}

// Plain ASCII ranges give the same answer in every locale, unlike isalnum. '/' and '%' are not in
// the set, so a percent-encoded name such as "a%20b.deb" is refused, not decoded.
bool isFileNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '+' || c == '~';
}

// The last part of an https address's path, if it can name a file safely: no directory, no
// hidden file, nothing a shell or a file manager would read specially.
std::optional<std::string> packageFileName(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    // The scheme must be lower case. Spaces, control characters and non-ASCII bytes are refused in
    // the whole address, not just in the name; the cast makes a byte such as 0xE3 count as 227
    // whether or not char is signed.
    if (url.substr(0, scheme.size()) != scheme || std::any_of(url.begin(), url.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F;
        })) {
        return std::nullopt;
    }
    const std::string_view rest = url.substr(scheme.size());
    // The host ends at the first '/', '?' or '#'; only a '/' there starts a path, so a name in
    // the query or the fragment is never taken for the file's.
    const std::size_t pathStart = rest.find_first_of("/?#");
    if (pathStart == 0 || pathStart == std::string_view::npos || rest[pathStart] != '/') {
        return std::nullopt;
    }
    std::string_view path = rest.substr(pathStart);
    // The query goes before the last '/' is looked for: "/d/a.deb?x=/b.deb" becomes "/d/a.deb" and
    // gives "a.deb". A path that ends in '/' leaves an empty name, which isPackageFileName
    // refuses.
    path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
    const std::string_view name = path.substr(path.rfind('/') + 1);
    if (!isPackageFileName(name)) {
        return std::nullopt;
    }
    return std::string(name);
}

// A JSON number that is a whole, non-negative count (of bytes, of seconds), exactly as written.
std::optional<std::uint64_t> byteCount(const JsonValue& number) {
    const std::string& text = number.text;
    // Fifteen digits keep the sum below 10^15, so neither the loop nor the later cast to int64_t
    // can overflow. "-1", "1.5", "1e3" and "007" are refused.
    if (text.empty() || text.size() > 15 || (text.size() > 1 && text.front() == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char digit : text) {
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    return value;
}

}  // namespace

// The ending is not looked at here: "notes.txt" passes. The test for empty must stay ahead of
// front().
bool isPackageFileName(std::string_view name) {
    return !name.empty() && name.size() <= maxFileNameLength && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), isFileNameCharacter);
}

FeedParse parseUpdateFeed(std::string_view json) {
    // Checked before parsing, so the input bounds the parser's work.
    if (json.size() > maxFeedBytes) {
        return refused("larger than allowed");
    }
    auto parsed = parseJson(json);
    if (!parsed.value) {
        return refused("not JSON: " + parsed.error);
    }
    const JsonValue& root = *parsed.value;
    if (root.kind != JsonValue::Kind::object) {
        return refused("not an object");
    }
    const auto* version = memberOfKind(root, "version", JsonValue::Kind::string);
    const auto* notes = memberOfKind(root, "releaseNotes", JsonValue::Kind::string);
    const auto* package = memberOfKind(root, "package", JsonValue::Kind::object);
    const auto* published = memberOfKind(root, "published", JsonValue::Kind::number);
    if (!version || !notes || !package || !published) {
        return refused("version, published, releaseNotes or package missing or of the wrong type");
    }
    const auto* url = memberOfKind(*package, "url", JsonValue::Kind::string);
    const auto* size = memberOfKind(*package, "size", JsonValue::Kind::number);
    const auto* signature = memberOfKind(*package, "signature", JsonValue::Kind::string);
    if (!url || !size || !signature) {
        return refused("package url, size or signature missing or of the wrong type");
    }

    UpdateFeed feed;
    auto parsedVersion = Version::parse(version->text);
    if (!parsedVersion) {
        return refused("version is not dot-separated numbers");
    }
    // Both forms are kept: "1.02" is shown as written but compares equal to "1.2".
    feed.versionText = version->text;
    feed.version = *parsedVersion;
    const auto seconds = byteCount(*published);
    if (!seconds) {
        return refused("published is not a whole number of seconds since the epoch");
    }
    // No age is judged here; even 0 is accepted.
    feed.published = static_cast<std::int64_t>(*seconds);
    feed.releaseNotes = notes->text;
    auto fileName = packageFileName(url->text);
    if (!fileName) {
        return refused("package url is not an https address of a file");
    }
    feed.package.url = url->text;
    feed.package.fileName = std::move(*fileName);
    const auto bytes = byteCount(*size);
    if (!bytes || *bytes == 0 || *bytes > maxPackageBytes) {
        return refused("package size is not a whole number of bytes within the limit");
    }
    feed.package.size = *bytes;
    // This decodes the signature but does not check it against the package, which has yet to be
    // downloaded.
    const auto packageSignature = decodeSignature(signature->text);
    if (!packageSignature) {
        return refused("package signature is not a base64 Ed25519 signature");
    }
    feed.package.signature = *packageSignature;
    return FeedParse{std::move(feed), {}};
}

}  // namespace kestrino::update
