#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kestrino/BuildSettings.h"
#include "navigation/AuthenticationAddresses.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/QueryItems.h"
#include "navigation/URLComponents.h"
#include "support/PercentEncoding.h"

namespace kestrino {

// Internal linkage: each test file that prints items carries its own copy.
static void PrintTo(const QueryItem& item, std::ostream* os) {
    *os << '(' << '\'' << item.name << '\'' << ", "
        << (item.value ? "'" + *item.value + "'" : std::string("<no value>")) << ')';
}

namespace {

namespace Policy = NavigationPolicy;
using Items = std::vector<QueryItem>;

// Expected addresses are written out from the build settings, independently of the policy.
std::string serviceHost() {
    return std::string(build::serviceHost);
}
std::string authorizationHostName() {
    return std::string(build::authorizationHost);
}
// Carries no trailing slash, query or fragment, and the redirect rows depend on that: the same
// address plus "/" or "?" must be refused.
std::string workspace() {
    return "https://" + serviceHost() + "/app/kestrino";
}
std::string bridgePage() {
    return "https://" + serviceHost() + "/kestrino/native-auth.html";
}

// The address is page with nothing added but a query of exactly items.
void expectPageWithQuery(const std::string& address, const std::string& page, const Items& items) {
    const std::optional<URLComponents> parsed = parseURL(address);
    // ASSERT leaves only this helper on failure, not the test that called it. It has to come
    // before the dereferences below, which need a parsed value.
    ASSERT_TRUE(parsed.has_value()) << address;
    // Compares the raw text rather than parsed parts, so a different spelling of the same page
    // would fail. Without a '?' find gives npos and the whole address is compared.
    EXPECT_EQ(address.substr(0, address.find('?')), page);
    EXPECT_EQ(parsed->fragment, std::nullopt);
    EXPECT_EQ(queryItems(*parsed), items);
}

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Counts units, not bytes: repeated(precomposedE, 2) is four bytes long. Zero times gives an empty
// string.
std::string repeated(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}

// The limits are literals here and in the callback rows below, so changing one in the policy means
// changing the edge rows as well.
TEST(AuthenticationAddressesTest, ConstantsFollowTheBuildSettings) {
    EXPECT_EQ(Policy::authorizationHost(), build::authorizationHost);
    EXPECT_EQ(Policy::authorizePath, "/auth/v1/authorize");
    EXPECT_EQ(Policy::bridgePage(), bridgePage());
    EXPECT_EQ(Policy::callbackHost, "oauth");
    // Four is also the number of permitted names. As a repeated name is refused, a fifth item can
    // never be valid: it would be either a repeat or an unknown name.
    EXPECT_EQ(Policy::mostReturnedItems, 4U);
    // Two separate limits apply to a returned value. 2048 letters "a" fit the bytes but exceed the
    // characters, while 2046 letters and one two-byte letter make 2047 characters in 2048 bytes
    // and just fit both.
    EXPECT_EQ(Policy::longestReturnedValue, 2047U);
    EXPECT_EQ(Policy::longestReturnedValueBytes, 2048U);

    const auto providers = Policy::authorizationProviders();
    EXPECT_EQ(std::vector<std::string_view>(providers.begin(), providers.end()),
              (std::vector<std::string_view>{"google", "apple"}));
    const auto names = Policy::returnItemNames();
    // Sorts a copy so that the order in which the policy lists the names does not matter, unlike
    // the providers above.
    std::vector<std::string_view> sortedNames(names.begin(), names.end());
    std::sort(sortedNames.begin(), sortedNames.end());
    EXPECT_EQ(sortedNames,
              (std::vector<std::string_view>{"code", "error", "error_code", "error_description"}));
}

// ---- Authorize addresses and the bridge page ----

struct AuthorizeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    std::string name;
    std::string url;
    bool accepted;
};

std::ostream& operator<<(std::ostream& os, const AuthorizeCase& testCase) {
    return os << testCase.name << " (" << testCase.url << ")";
}

std::string authorizeCaseName(const testing::TestParamInfo<AuthorizeCase>& param) {
    return param.param.name;
}

// The method is written in lower case because the policy wants it so: S256 is refused in the
// MethodUpperCase row.
const std::string challengeItems = "code_challenge_method=s256&code_challenge=E9Melhoa2Owv";

// The target is encoded so that a '?', '#' or '&' of its own stays inside this one item instead of
// ending it.
std::string redirect(std::string_view target) {
    return "redirect_to=" + percentEncoded(target);
}

// The authority is inserted as given, which lets rows add a port or user info to the host. The
// second part must begin with its own slash.
std::string authorizeAt(std::string_view authority, std::string_view pathAndQuery) {
    return "https://" + std::string(authority) + std::string(pathAndQuery);
}

std::string authorize(std::string_view query) {
    return authorizeAt(authorizationHostName(), "/auth/v1/authorize?" + std::string(query));
}

// Holds the three things an authorize address needs: a known provider, the workspace as redirect
// target, and an s256 challenge. The provider is not escaped here, so "google%20" arrives as a
// name ending in a space.
std::string validQuery(std::string_view provider = "google") {
    return "provider=" + std::string(provider) + "&" + redirect(workspace()) + "&" + challengeItems;
}

// The accepted rows show what is ignored: item order, unknown items, a fragment and one trailing
// slash on the path. For a repeated item the first one counts. With provider=apple and then
// provider=github the address is accepted; with github first it is refused, even though a valid
// provider follows.
std::vector<AuthorizeCase> authorizeCases() {
    // Path and query of a valid address, for rows that vary only what stands before them, so a
    // refusal there comes from the scheme or authority.
    const std::string path = "/auth/v1/authorize?" + validQuery();
    const std::string rest = redirect(workspace()) + "&" + challengeItems;
    // Scheme and authority are matched strictly: ":443" is refused although it is the default for
    // https, and so is an empty port or empty user info. An item the policy does not otherwise
    // need can still refuse the address when it cannot be decoded, as state=%FF shows, while the
    // bare x in ExtraItems is ignored.
    std::vector<AuthorizeCase> cases = {
        {"Google", authorize(validQuery("google")), true},
        {"Apple", authorize(validQuery("apple")), true},
        {"ItemsInOtherOrder",
         authorize(challengeItems + "&" + redirect(workspace()) + "&provider=apple"), true},
        {"ExtraItems", authorize("flow=pkce&" + validQuery() + "&scopes=email+profile&x"), true},
        {"Fragment", authorize(validQuery()) + "#section", true},
        {"RedirectWrittenUnescaped",
         authorize("provider=google&redirect_to=" + workspace() + "&" + challengeItems), true},
        {"TrailingSlashOnPath",
         authorizeAt(authorizationHostName(), "/auth/v1/authorize/?" + validQuery()), true},
        {"EscapedPathLetters",
         authorizeAt(authorizationHostName(), "/auth/v1/%61uthorize?" + validQuery()), true},
        {"SecondProviderNotExamined", authorize(validQuery("apple") + "&provider=github"), true},
        {"SecondRedirectNotExamined", authorize(validQuery() + "&redirect_to=x"), true},
        {"ChallengeWithPlus", authorize(validQuery() + "&code_challenge=a+b"), true},

        {"ProviderCase", authorize(validQuery("Google")), false},
        {"ProviderUpperCase", authorize(validQuery("APPLE")), false},
        {"OtherProvider", authorize(validQuery("github")), false},
        {"ProviderWithSpace", authorize(validQuery("google%20")), false},
        {"ProviderMissing", authorize(rest), false},
        {"ProviderEmpty", authorize("provider=&" + rest), false},
        {"ProviderBare", authorize("provider&" + rest), false},
        {"ProviderFirstBare", authorize("provider&provider=google&" + rest), false},
        {"ProviderFirstOther", authorize("provider=github&" + validQuery()), false},

        {"RedirectTrailingSlash",
         authorize("provider=google&" + redirect(workspace() + "/") + "&" + challengeItems), false},
        {"RedirectWithQuery",
         authorize("provider=google&" + redirect(workspace() + "?a=1") + "&" + challengeItems),
         false},
        {"RedirectWithEmptyQuery",
         authorize("provider=google&" + redirect(workspace() + "?") + "&" + challengeItems), false},
        {"RedirectWithFragment",
         authorize("provider=google&" + redirect(workspace() + "#top") + "&" + challengeItems),
         false},
        {"RedirectDeeperPath",
         authorize("provider=google&" + redirect(workspace() + "/x") + "&" + challengeItems),
         false},
        {"RedirectHttp",
         authorize("provider=google&" + redirect("http://" + serviceHost() + "/app/kestrino") +
                   "&" + challengeItems),
         false},
        {"RedirectWithPort",
         authorize("provider=google&" + redirect("https://" + serviceHost() + ":443/app/kestrino") +
                   "&" + challengeItems),
         false},
        {"RedirectOtherHost",
         authorize("provider=google&" + redirect("https://other.invalid/app/kestrino") + "&" +
                   challengeItems),
         false},
        {"RedirectMissing", authorize("provider=google&" + challengeItems), false},
        {"RedirectEmpty", authorize("provider=google&redirect_to=&" + challengeItems), false},
        {"RedirectOnlyAfterBareOne",
         authorize("provider=google&redirect_to&" + redirect(workspace()) + "&" + challengeItems),
         false},
        {"RedirectFirstOther",
         authorize("provider=google&" + redirect(workspace() + "/") + "&" + redirect(workspace()) +
                   "&" + challengeItems),
         false},

        {"MethodUpperCase",
         authorize("provider=google&" + redirect(workspace()) +
                   "&code_challenge_method=S256&code_challenge=abc"),
         false},
        {"MethodPlain",
         authorize("provider=google&" + redirect(workspace()) +
                   "&code_challenge_method=plain&code_challenge=abc"),
         false},
        {"MethodMissing",
         authorize("provider=google&" + redirect(workspace()) + "&code_challenge=abc"), false},
        {"MethodBare",
         authorize("provider=google&" + redirect(workspace()) +
                   "&code_challenge_method&code_challenge=abc"),
         false},
        {"ChallengeEmpty",
         authorize("provider=google&" + redirect(workspace()) +
                   "&code_challenge_method=s256&code_challenge="),
         false},
        {"ChallengeBare",
         authorize("provider=google&" + redirect(workspace()) +
                   "&code_challenge_method=s256&code_challenge&code_challenge=abc"),
         false},
        {"ChallengeMissing",
         authorize("provider=google&" + redirect(workspace()) + "&code_challenge_method=s256"),
         false},

        {"ExplicitDefaultPort", authorizeAt(authorizationHostName() + ":443", path), false},
        {"ExplicitOtherPort", authorizeAt(authorizationHostName() + ":8443", path), false},
        {"EmptyPort", authorizeAt(authorizationHostName() + ":", path), false},
        {"User", authorizeAt("user@" + authorizationHostName(), path), false},
        {"UserAndPassword", authorizeAt("user:pw@" + authorizationHostName(), path), false},
        {"EmptyUserInfo", authorizeAt("@" + authorizationHostName(), path), false},
        {"Http", "http://" + authorizationHostName() + path, false},
        {"UpperCaseScheme", "HTTPS://" + authorizationHostName() + path, false},
        {"ServiceHost", authorizeAt(serviceHost(), path), false},
        {"SubdomainOfAuthHost", authorizeAt("www." + authorizationHostName(), path), false},
        {"AuthHostAsSubdomain", authorizeAt(authorizationHostName() + ".evil.invalid", path),
         false},
        {"PathContinues",
         authorizeAt(authorizationHostName(), "/auth/v1/authorize/x?" + validQuery()), false},
        {"PathWithLetters",
         authorizeAt(authorizationHostName(), "/auth/v1/authorizeX?" + validQuery()), false},
        {"DoubleTrailingSlash",
         authorizeAt(authorizationHostName(), "/auth/v1/authorize//?" + validQuery()), false},
        {"ShorterPath", authorizeAt(authorizationHostName(), "/auth/v1?" + validQuery()), false},
        {"PathCase", authorizeAt(authorizationHostName(), "/auth/v1/Authorize?" + validQuery()),
         false},
        {"NoQuery", authorizeAt(authorizationHostName(), "/auth/v1/authorize"), false},
        {"EmptyQuery", authorizeAt(authorizationHostName(), "/auth/v1/authorize?"), false},
        {"ItemsOnlyInFragment",
         authorizeAt(authorizationHostName(), "/auth/v1/authorize#" + validQuery()), false},
        {"InvalidUTF8Item", authorize(validQuery() + "&state=%FF"), false},
        {"Unparseable", authorize(validQuery() + "&state=a b"), false},
        {"NoScheme", "//" + authorizationHostName() + path, false},
        {"Empty", "", false},
    };
    // Added only when upper-casing changes the host. For a host without lower-case letters the row
    // would be a valid address, yet marked as refused.
    if (upperCase(authorizationHostName()) != authorizationHostName()) {
        cases.push_back({"HostCase", authorizeAt(upperCase(authorizationHostName()), path), false});
    }
    return cases;
}

class AuthenticationAddressesAuthorizeTest : public testing::TestWithParam<AuthorizeCase> {};

// Runs both policy functions on the same row, so they cannot drift apart: an address is bridged
// exactly when it is recognised.
TEST_P(AuthenticationAddressesAuthorizeTest, RecognisesAndBridgesAuthorizeAddresses) {
    const AuthorizeCase& c = GetParam();

    EXPECT_EQ(Policy::isAuthorization(c.url), c.accepted);

    const std::optional<std::string> bridge = Policy::authBridge(c.url);
    if (!c.accepted) {
        EXPECT_EQ(bridge, std::nullopt);
        return;
    }
    ASSERT_TRUE(bridge.has_value());
    // The bridge page itself, with one item that carries the authorize address whole, fragment
    // and all.
    expectPageWithQuery(*bridge, bridgePage(), Items{{"authorize", c.url}});
}

INSTANTIATE_TEST_SUITE_P(Cases, AuthenticationAddressesAuthorizeTest,
                         testing::ValuesIn(authorizeCases()), authorizeCaseName);

// ---- Callback addresses ----

struct CallbackCase {
    std::string name;
    std::string url;
    // Values are in decoded form. An item without '=' has nullopt as its value, which differs from
    // the empty string after "code=".
    std::optional<Items> expected;  // the items the workspace address carries, or refused
};

// Prints the name alone: some addresses in this table are over a hundred thousand characters long.
std::ostream& operator<<(std::ostream& os, const CallbackCase& testCase) {
    return os << testCase.name;
}

std::string callbackCaseName(const testing::TestParamInfo<CallbackCase>& param) {
    return param.param.name;
}

std::string callback(std::string_view query) {
    return "kestrino://oauth?" + std::string(query);
}

// A callback with one "code" item whose value is the given text.
CallbackCase codeOf(std::string name, const std::string& value, bool accepted) {
    std::optional<Items> expected;
    if (accepted) {
        expected = Items{{"code", value}};
    }
    // The value is encoded for the address but expected decoded, so CR LF and multi-byte
    // characters make the full trip. A raw space, as in the Unparseable row, would refuse the
    // address instead.
    return {std::move(name), callback("code=" + percentEncoded(value)), std::move(expected)};
}

// Takes 25 bytes for one perceived character, so 2047 of them are 51175 bytes. That is within the
// character limit and far over the byte limit.
const std::string family =  // man, woman, girl, boy joined by ZWJ: one character
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F"
    "\x91\xA6";
// Indicators pair up from the left, so each pair counts as one character of eight bytes.
const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators
// Appended to 2047 flags it has no partner and becomes the 2048th character.
const std::string regionalIndicator = "\xF0\x9F\x87\xAB";     // half a flag
const std::string accentedE = "e\xCC\x81";                    // e + combining acute
const std::string thumbWithSkinTone = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
// Adds bytes but no character when it follows a letter: 2047 letters and this mark are still 2047
// characters, but 2049 bytes.
const std::string combiningAcute = "\xCC\x81";
// Brings a value to the exact byte limit: 2046 letters and one of these make 2048 bytes, while
// 2045 letters and two of these make 2049.
const std::string precomposedE = "\xC3\xA9";  // e with acute, one code point of two bytes

// An accepted callback carries code or error, takes its names from the four permitted ones, and
// has each name at most once. Names are compared after decoding, so %63ode counts as code and can
// repeat it. Path and fragment are dropped, but a port, user info or another spelling of scheme or
// host refuses the address.
std::vector<CallbackCase> callbackCases() {
    const Items code{{"code", "abc"}};
    // The last rows sit on the length limits. Bytes2048 has 2046 letters plus CR LF; that pair
    // counts as one character, giving 2047 characters in 2048 bytes, so it passes. The limits
    // apply to error_description as well as code, and to decoded text: the value in
    // DetailBytes2048 is 2052 characters long when percent-encoded and is still accepted.
    return {
        {"Code", callback("code=abc"), code},
        {"ErrorWithDetails", callback("error=access_denied&error_code=403&error_description=No"),
         Items{{"error", "access_denied"}, {"error_code", "403"}, {"error_description", "No"}}},
        {"AllFour", callback("error_description=d&code=c&error_code=e&error=r"),
         Items{{"error_description", "d"}, {"code", "c"}, {"error_code", "e"}, {"error", "r"}}},
        {"CodeAndError", callback("code=c&error=e"), Items{{"code", "c"}, {"error", "e"}}},
        {"BareCode", callback("code"), Items{{"code", std::nullopt}}},
        {"BareDetailWithCode", callback("code=c&error_description"),
         Items{{"code", "c"}, {"error_description", std::nullopt}}},
        {"EmptyCode", callback("code="), Items{{"code", ""}}},
        {"PlusStaysPlus", callback("code=a+b"), Items{{"code", "a+b"}}},
        {"DecodedValues", callback("error=x&error_description=Access%20denied%3A%20a%26b%3Dc%2B"),
         Items{{"error", "x"}, {"error_description", "Access denied: a&b=c+"}}},
        {"EscapedName", callback("%63ode=abc"), code},
        {"PathAndFragmentDropped", "kestrino://oauth/some/path;x?code=abc#state=1", code},
        {"RootPath", "kestrino://oauth/?code=abc", code},
        {"EmptyFragment", "kestrino://oauth?code=abc#", code},

        {"DescriptionAlone", callback("error_description=d"), std::nullopt},
        {"DetailsWithoutCodeOrError", callback("error_description=d&error_code=e"), std::nullopt},
        {"FiveItems", callback("code=a&error=b&error_description=c&error_code=d&code=e"),
         std::nullopt},
        {"FiveDistinctItems", callback("code=a&error=b&error_description=c&error_code=d&state=e"),
         std::nullopt},
        {"RepeatedName", callback("code=a&code=b"), std::nullopt},
        {"RepeatedBareName", callback("code=a&code"), std::nullopt},
        {"RepeatedAfterEscape", callback("code=a&%63ode=b"), std::nullopt},
        {"UnknownName", callback("code=a&state=s"), std::nullopt},
        {"NameCase", callback("Code=a"), std::nullopt},
        {"EmptyName", callback("code=a&=b"), std::nullopt},
        {"TrailingEmptyItem", callback("code=a&"), std::nullopt},
        {"EmptyQuery", "kestrino://oauth?", std::nullopt},
        {"OnlyEmptyItems", "kestrino://oauth?&", std::nullopt},
        {"NoQuery", "kestrino://oauth", std::nullopt},
        {"QueryOnlyInFragment", "kestrino://oauth#code=abc", std::nullopt},
        {"InvalidUTF8Value", callback("code=%FF"), std::nullopt},
        {"InvalidUTF8Detail", callback("code=a&error_description=%C3%28"), std::nullopt},
        {"Unparseable", callback("code=a b"), std::nullopt},

        {"UpperCaseScheme", "Kestrino://oauth?code=abc", std::nullopt},
        {"HttpsScheme", "https://oauth?code=abc", std::nullopt},
        {"HostCase", "kestrino://OAuth?code=abc", std::nullopt},
        {"OtherHost", "kestrino://oauth.evil?code=abc", std::nullopt},
        {"NoHost", "kestrino:oauth?code=abc", std::nullopt},
        {"EmptyHost", "kestrino:///?code=abc", std::nullopt},
        {"Port", "kestrino://oauth:443?code=abc", std::nullopt},
        {"EmptyPort", "kestrino://oauth:?code=abc", std::nullopt},
        {"User", "kestrino://user@oauth?code=abc", std::nullopt},
        {"UserAndPassword", "kestrino://user:pw@oauth?code=abc", std::nullopt},
        {"EmptyUserInfo", "kestrino://@oauth?code=abc", std::nullopt},
        {"Empty", "", std::nullopt},

        // Length in user-perceived characters, at the edge.
        codeOf("Ascii2047", repeated("a", 2047), true),
        codeOf("Ascii2048", repeated("a", 2048), false),
        // 2047 characters of more than 2048 bytes: refused by their bytes.
        codeOf("Family2047", repeated(family, 2047), false),
        codeOf("Family2048", repeated(family, 2048), false),
        codeOf("Flags2047", repeated(flag, 2047), false),
        codeOf("Flags2048", repeated(flag, 2048), false),
        codeOf("Flags2047AndHalf", repeated(flag, 2047) + regionalIndicator, false),
        codeOf("Accented2047", repeated(accentedE, 2047), false),
        codeOf("Accented2048", repeated(accentedE, 2048), false),
        codeOf("Ascii2047WithTrailingMark", repeated("a", 2047) + combiningAcute, false),
        codeOf("SkinTone2047", repeated(thumbWithSkinTone, 2047), false),
        codeOf("SkinTone2048", repeated(thumbWithSkinTone, 2048), false),
        codeOf("CRLF2047", repeated("\r\n", 2047), false),
        {"LongDetail2048", callback("error=e&error_description=" + repeated("a", 2048)),
         std::nullopt},
        {"LongDetail2047",
         callback("error=e&error_description=" + percentEncoded(repeated(family, 2047))),
         std::nullopt},

        // Length in bytes, at the edge: 2048 code points and 2047 characters fit; 2049 bytes of
        // 2047 characters do not.
        codeOf("Bytes2048", repeated("a", 2046) + "\r\n", true),
        codeOf("Bytes2049", repeated("a", 2045) + repeated(precomposedE, 2), false),
        codeOf("OneCharacterOf12KB", "a" + repeated(combiningAcute, 6000), false),
        {"DetailOfOneCharacterOf12KB",
         callback("error=e&error_description=" +
                  percentEncoded("a" + repeated(combiningAcute, 6000))),
         std::nullopt},
        {"DetailBytes2048",
         callback("error=e&error_description=" +
                  percentEncoded(repeated("a", 2046) + precomposedE)),
         Items{{"error", "e"}, {"error_description", repeated("a", 2046) + precomposedE}}},
    };
}

class AuthenticationAddressesReturnTest : public testing::TestWithParam<CallbackCase> {};

TEST_P(AuthenticationAddressesReturnTest, CarriesOnlyAcceptableResults) {
    const CallbackCase& c = GetParam();

    const std::optional<std::string> result = Policy::authReturn(c.url);

    if (!c.expected) {
        EXPECT_EQ(result, std::nullopt);
        return;
    }
    ASSERT_TRUE(result.has_value());
    // The page part must be the bare workspace address, so nothing of the callback's path or
    // fragment can remain.
    expectPageWithQuery(*result, workspace(), *c.expected);
    // Ties the result back to the policy: the address it produced, query included, must itself
    // count as the workspace.
    EXPECT_TRUE(Policy::isWorkspace(*result));
}

INSTANTIATE_TEST_SUITE_P(Cases, AuthenticationAddressesReturnTest,
                         testing::ValuesIn(callbackCases()), callbackCaseName);

// Checks the exact text, which the table cannot do because it compares decoded items. Both '+' and
// %2B in the callback come out as '+', while %2C and %20 stay escaped.
TEST(AuthenticationAddressesTest, ReturnAddressIsTheWorkspaceWithTheItems) {
    EXPECT_EQ(Policy::authReturn("kestrino://oauth?code=abc"), workspace() + "?code=abc");
    // Path /p and fragment f vanish, and the bare error_code stays without '='.
    EXPECT_EQ(Policy::authReturn("kestrino://oauth/p?error=denied&error_code#f"),
              workspace() + "?error=denied&error_code");
    // A form encoder's '+' stays a '+' (a space to the page's URLSearchParams); everything else
    // outside the unreserved set is escaped as before.
    EXPECT_EQ(
        Policy::authReturn("kestrino://oauth?error=access_denied&error_description=The+user+"
                           "denied%2C%20sorry&error_code=a%2Bb"),
        workspace() +
            "?error=access_denied&error_description=The+user+denied%2C%20sorry&error_code=a+b");
}

}  // namespace
}  // namespace kestrino
