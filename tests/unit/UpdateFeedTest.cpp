// The strict JSON reader and the update feed read with it.
#include <gtest/gtest.h>

#include <string>

#include "fakes/TestSigningKey.h"
#include "updater/Json.h"
#include "updater/UpdateFeed.h"

namespace kestrino::update {
namespace {

using testing::TestSigningKey;

// The JSON is in raw literals, so the reader, not the C++ compiler, resolves the escapes.
TEST(UpdateFeedJsonTest, ReadsValuesExactly) {
    const auto parsed =
        parseJson(R"( {"s":"a\"\\\/\b\f\n\r\t\u00e9\u3042\ud83d\ude00","n":-12.5e+3,"z":0,)"
                  R"("t":true,"f":false,"x":null,"a":[1,[],{}],"o":{"k":"v"}} )"
                  "\n");
    // An assertion, because the next line dereferences the value.
    ASSERT_TRUE(parsed.value) << parsed.error;
    const JsonValue& root = *parsed.value;
    ASSERT_EQ(root.kind, JsonValue::Kind::object);
    ASSERT_EQ(root.members.size(), 8u);
    EXPECT_EQ(root.member("s")->text, "a\"\\/\b\f\n\r\t\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
    EXPECT_EQ(root.member("n")->kind, JsonValue::Kind::number);
    // A number keeps its source text, so nothing is rounded and the feed reader can judge how it
    // was written.
    EXPECT_EQ(root.member("n")->text, "-12.5e+3");
    EXPECT_EQ(root.member("z")->text, "0");
    EXPECT_TRUE(root.member("t")->boolean);
    EXPECT_FALSE(root.member("f")->boolean);
    EXPECT_EQ(root.member("x")->kind, JsonValue::Kind::null);
    ASSERT_EQ(root.member("a")->items.size(), 3u);
    EXPECT_EQ(root.member("a")->items[1].kind, JsonValue::Kind::array);
    EXPECT_EQ(root.member("o")->member("k")->text, "v");
    EXPECT_EQ(root.member("missing"), nullptr);
    // Asking a value that is not an object for a member gives a null pointer, just as a missing
    // name does.
    EXPECT_EQ(root.member("s")->member("s"), nullptr);
    EXPECT_EQ(parseJson("\"\xE3\x81\x82\"").value->text, "\xE3\x81\x82");
}

TEST(UpdateFeedJsonTest, RefusesWhatParsersWouldReadDifferently) {
    // 32 nested arrays are the deepest accepted text, and 33 are refused. The limit bounds how
    // deep a hostile or broken feed can drive the reader.
    const std::string nested32 = std::string(32, '[') + std::string(32, ']');
    const std::string nested33 = std::string(33, '[') + std::string(33, ']');
    EXPECT_TRUE(parseJson(nested32).value);

    // Each text is refused whole, even where a lenient reader would take the part before the
    // mistake. The last one passes its length of 8 explicitly: seven characters of valid JSON and
    // a null byte, which a plain C string would have dropped.
    const std::string refused[] = {
        "",
        "   ",
        "{",
        R"({"a":1)",
        R"({"a":"b)",
        R"({"a":1,})",
        "[1,]",
        R"({"a" 1})",
        R"({a:1})",
        "{'a':1}",
        R"({"a":1} x)",
        R"({"a":1}{"b":2})",
        "[1] ]",
        R"({"a":1,"a":2})",        // duplicate key
        R"({"o":{"k":1,"k":1}})",  // duplicate key, nested
        "\xEF\xBB\xBF{}",          // byte order mark
        "\"\xFF\"",                // not UTF-8
        "\"\xC0\xAF\"",            // overlong
        "\"\xED\xA0\x80\"",        // encoded surrogate
        "\"\xF4\x90\x80\x80\"",    // above U+10FFFF
        "\"\xE3\x81\"",            // cut inside a character
        R"("\ud800")",             // lone high surrogate
        R"("\udc00")",             // lone low surrogate
        R"("\ud800\u0041")",
        R"("\x41")",
        R"("\u12G4")",
        R"("\u12)",
        "\"a\tb\"",  // raw control character
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "+1",
        "NaN",
        "tru",
        "nul",
        "True",
        nested33,
        std::string("{\"a\":1}\0", 8),
    };
    for (const auto& text : refused) {
        const auto parsed = parseJson(text);
        EXPECT_FALSE(parsed.value.has_value()) << '"' << text << '"';
        // A refusal must also say why: no value and an empty error would leave the caller with
        // nothing to report.
        EXPECT_FALSE(parsed.error.empty()) << '"' << text << '"';
    }
}

// A feed with every field right; each case changes one thing.
std::string feed(
    const std::string& version = R"("1.2.0")", const std::string& notes = R"("新機能と修正")",
    const std::string& url = R"("https://downloads.example.com/pool/kestrino_1.2.0_amd64.deb")",
    const std::string& size = "48213120", const std::string& signature = "",
    const std::string& published = "1797584400") {
    TestSigningKey signer;
    // The arguments are pasted in as raw JSON, so a string brings its own quotes and a case can
    // swap in a value of another type. An empty signature stands for a valid one made here, which
    // lets later arguments be set without supplying one.
    const std::string packageSignature =
        signature.empty() ? "\"" + signer.sign("package") + "\"" : signature;
    return R"({"version":)" + version + R"(,"published":)" + published + R"(,"releaseNotes":)" +
           notes + R"(,"package":{"url":)" + url + R"(,"size":)" + size + R"(,"signature":)" +
           packageSignature + "}}";
}

// Works only on a feed with the default publication time, since it looks for that exact text. If
// the text is not found, replace throws std::out_of_range instead of returning the feed unchanged.
std::string withoutPublished(std::string text) {
    const std::string member = R"("published":1797584400,)";
    return text.replace(text.find(member), member.size(), "");
}

// Members may come in another order than feed() writes them, and unknown ones such as "extra" and
// "arch" are passed over.
TEST(UpdateFeedTest, ReadsAWellFormedFeed) {
    TestSigningKey signer;
    const std::string signature = signer.sign("the package");
    const auto parsed = parseUpdateFeed(
        R"({"version":"1.10.0","releaseNotes":"一行目\n二行目","extra":{"ignored":[1,2]},)"
        R"("published":1797584400,)"
        R"("package":{"size":1024,"url":"https://dl.example.com/a/kestrino_1.10.0_amd64.deb?token=x#f",)"
        R"("signature":")" +
        signature + R"(","arch":"amd64"}})");
    ASSERT_TRUE(parsed.feed) << parsed.error;
    const UpdateFeed& result = *parsed.feed;
    EXPECT_EQ(result.versionText, "1.10.0");
    // Versions compare by number, part by part. As text, "1.10.0" would sort before "1.9.9" and
    // the newer release would look older.
    EXPECT_GT(result.version, *Version::parse("1.9.9"));
    EXPECT_EQ(result.published, 1797584400);
    EXPECT_EQ(result.releaseNotes, "一行目\n二行目");
    EXPECT_EQ(result.package.url, "https://dl.example.com/a/kestrino_1.10.0_amd64.deb?token=x#f");
    // The file name is the last segment of the path alone, while the URL keeps its query and
    // fragment for the request.
    EXPECT_EQ(result.package.fileName, "kestrino_1.10.0_amd64.deb");
    EXPECT_EQ(result.package.size, 1024u);
    EXPECT_EQ(result.package.signature, *decodeSignature(signature));

    // A version of a single number is accepted too.
    EXPECT_TRUE(parseUpdateFeed(feed(R"("2")", R"("")")).feed) << "empty notes are notes";
    EXPECT_TRUE(parseUpdateFeed(feed()).feed);
}

TEST(UpdateFeedTest, RefusesMissingWrongOrUnsafeFields) {
    const std::string huge = R"({"version":"1.2.0","releaseNotes":")" +
                             std::string(maxFeedBytes, 'x') + R"(","package":{}})";
    // Cases built with feed() rely on its defaults being valid, so the changed argument is what
    // gets them refused. Zero is no size, and 1e3 is refused although it equals 1000. The name
    // k%2F..%2Fx.deb holds no slash, but would become a path once decoded. "AAAA" is well-formed
    // base64 that decodes to just three bytes. The publication cases pass an empty signature, so
    // the helper signs them and only the time is wrong.
    const std::string refused[] = {
        "",
        "[]",
        R"("1.2.0")",
        R"({"releaseNotes":"n","package":{"url":"https://a.example/k.deb","size":1,"signature":"x"}})",
        R"({"version":"1.2.0","package":{}})",
        R"({"version":"1.2.0","releaseNotes":"n"})",
        feed("1.2"),  // version as a number
        feed(R"("1.2.0-beta")"),
        feed(R"("")"),
        feed(R"("1.2.0")", "null"),
        feed(R"("1.2.0")", R"(["notes"])"),
        feed(R"("1.2.0")", R"("n")", "null"),
        feed(R"("1.2.0")", R"("n")", R"("http://downloads.example.com/kestrino.deb")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com")"),
        feed(R"("1.2.0")", R"("n")", R"("https:///kestrino.deb")"),
        // No path at all: the name would come from the query or the fragment.
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com?/kestrino.deb")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com#/kestrino.deb")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/.hidden.deb")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/a/..")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k%2F..%2Fx.deb")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k eep.deb")"),
        feed(R"("1.2.0")", R"("n")",
             "\"https://downloads.example.com/" + std::string(129, 'k') + "\""),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "0"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "-1"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1.5"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1e3"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", R"("1024")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")",
             std::to_string(maxPackageBytes + 1)),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1024",
             R"("not base64")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1024",
             R"("AAAA")"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1024", "64"),
        // The publication time: missing, or not whole seconds.
        withoutPublished(feed()),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1024", "", "-5"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1024", "", "1.5"),
        feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")", "1024", "",
             R"("1797584400")"),
        feed() + " garbage",
        feed().substr(0, feed().size() - 1),
        R"({"version":"1.2.0","version":"9.9.9","releaseNotes":"n","package":{}})",
        "\xFF" + feed(),
        huge,
    };
    for (const auto& text : refused) {
        const auto parsed = parseUpdateFeed(text);
        // Prints at most 200 characters, as the oversized feed would otherwise flood the output.
        EXPECT_FALSE(parsed.feed.has_value()) << text.substr(0, 200);
        EXPECT_FALSE(parsed.error.empty()) << text.substr(0, 200);
    }
    // The largest allowed size is accepted, one byte below the refused case. It also shows that
    // the short notes and the k.deb address used in many refused cases are fine in themselves.
    EXPECT_TRUE(
        parseUpdateFeed(feed(R"("1.2.0")", R"("n")", R"("https://downloads.example.com/k.deb")",
                             std::to_string(maxPackageBytes)))
            .feed);
}

}  // namespace
}  // namespace kestrino::update
