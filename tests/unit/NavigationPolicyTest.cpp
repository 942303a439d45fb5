/*
 * Checks the rules that sort addresses: which belong to the workspace, which may be handed outside
 * by scheme, when the resume script is given, and who may cancel authentication. The rules are
 * called as plain functions with no state kept between calls, so the tests can run in any order.
 * The larger rules are driven by tables: a function returns the cases, a parameterized suite runs
 * its body once per case, and the case name becomes part of the test name. Addresses are built by
 * the small helpers at the top and compared with what the policy returns or accepts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kestrino/BuildSettings.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/URLComponents.h"

namespace kestrino {
namespace {

namespace Policy = NavigationPolicy;

// Expected addresses are written out from the build setting, independently of the policy, so the
// tests hold for any configured service host.
std::string host() {
    // Makes a std::string so that the helpers below can join it with + to schemes and paths.
    return std::string(build::serviceHost);
}
// Has no trailing slash and no port. Paths added to it must start with a slash, and origin() alone
// serves as the case with an empty path.
std::string origin() {
    return "https://" + host();
}
std::string workspace() {
    return origin() + "/app/kestrino";
}
// The exact spelling matters: the cancel cases add or change single characters of this address and
// expect a refusal.
std::string cancellation() {
    return workspace() + "?native_auth=cancel";
}

// The name becomes part of a GoogleTest test name, so it must be unique within its table and use
// only letters, digits and underscores; spaces or dashes are not accepted.
struct AddressCase {
    std::string name;
    std::string url;
    bool expected;
};

// Shows the address next to the case name in failure output, since the name alone does not reveal
// the configured host.
std::ostream& operator<<(std::ostream& os, const AddressCase& testCase) {
    return os << testCase.name << " (" << testCase.url << ")";
}

// Passed to INSTANTIATE_TEST_SUITE_P to name tests after their case instead of by index, so a
// failing case can be picked out with a filter.
std::string caseName(const testing::TestParamInfo<AddressCase>& info) {
    return info.param.name;
}

// The unqualified helpers are this file's own and the Policy:: ones are under test. Building the
// expected side from the policy's functions would make the comparison prove nothing.
TEST(NavigationPolicyTest, FixedAddressesAreFormedFromTheServiceHost) {
    EXPECT_EQ(Policy::origin(), origin());
    EXPECT_EQ(Policy::workspace(), workspace());
    EXPECT_EQ(Policy::authenticationCancellation(), cancellation());
    EXPECT_EQ(Policy::callbackScheme, "kestrino");
}

TEST(NavigationPolicyTest, ExternalSchemesInOrder) {
    const auto schemes = Policy::externalSchemes();
    // Copied into a vector so that one comparison covers content, order and count: an added,
    // missing or moved scheme fails.
    EXPECT_EQ(std::vector<std::string_view>(schemes.begin(), schemes.end()),
              (std::vector<std::string_view>{"http", "https", "mailto"}));
}

class NavigationPolicyWorkspaceTest : public testing::TestWithParam<AddressCase> {};

// Runs each address through both forms of isWorkspace, the one taking text and the one taking a
// parsed address. A change to one form must be matched in the other, or a case fails here.
TEST_P(NavigationPolicyWorkspaceTest, RecognisesWorkspaceAddresses) {
    EXPECT_EQ(Policy::isWorkspace(GetParam().url), GetParam().expected);
    // The text is read without being parsed; the rule on the parsed address must agree.
    const auto parsed = kestrino::parseURL(GetParam().url);
    // The && keeps an address that does not parse from being dereferenced and counts it as not a
    // workspace, which is what the Unparseable case expects.
    EXPECT_EQ(parsed && Policy::isWorkspace(*parsed), GetParam().expected);
}

// Each entry pairs an address with the expected answer. Most of the refused ones differ from an
// accepted address in one detail, so a failure points at one part of the rule.
std::vector<AddressCase> workspaceCases() {
    // Starts with "://" so that a case can put another scheme in front and a port or a longer host
    // behind, as in "https" + authority + ":8443/app/kestrino".
    const std::string authority = "://" + host();
    // The path must end after /app/kestrino or go on with a slash, and escapes are decoded first:
    // %6B is k, so /app/%6Bestrino matches, %2F counts as a slash, but %58 is X and gives the
    // refused /app/kestrinoX. Scheme, host and port are compared as written, so HTTPS and even the
    // default :443 are refused, as is an empty user part. A malformed escape such as %4 or %zz
    // refuses the whole address, in the query too.
    return {
        {"Workspace", workspace(), true},
        {"TrailingSlash", workspace() + "/", true},
        {"DeeperPath", workspace() + "/channels/42", true},
        {"DeeperPathWithTrailingSlash", workspace() + "/channels/", true},
        {"WithQuery", workspace() + "?error=access_denied", true},
        {"WithFragment", workspace() + "#top", true},
        {"DeeperWithQueryAndFragment", workspace() + "/a?b=c#d", true},
        {"CancellationAddress", cancellation(), true},
        {"PercentEncodedWorkspacePath", origin() + "/app/%6Bestrino", true},
        {"EncodedSlashBelowWorkspace", workspace() + "%2Fsub", true},
        {"PathContinuesWithLetters", workspace() + "X", false},
        {"PathContinuesWithEncodedLetters", workspace() + "%58", false},
        {"ParentPath", origin() + "/app", false},
        {"RootPath", origin() + "/", false},
        {"EmptyPath", origin(), false},
        {"WorkspaceNotAtPathStart", origin() + "/x/app/kestrino", false},
        {"EmptyLeadingSegment", origin() + "//app/kestrino", false},
        {"PathDiffersInCase", origin() + "/app/Kestrino", false},
        {"ExplicitDefaultPort", "https" + authority + ":443/app/kestrino", false},
        {"ExplicitOtherPort", "https" + authority + ":8443/app/kestrino", false},
        {"EmptyPort", "https" + authority + ":/app/kestrino", false},
        {"User", "https://user@" + host() + "/app/kestrino", false},
        {"UserAndPassword", "https://user:pw@" + host() + "/app/kestrino", false},
        {"EmptyUserInfo", "https://@" + host() + "/app/kestrino", false},
        {"PasswordOnly", "https://:pw@" + host() + "/app/kestrino", false},
        {"Http", "http" + authority + "/app/kestrino", false},
        {"UpperCaseScheme", "HTTPS" + authority + "/app/kestrino", false},
        {"OtherHost", "https://other.kestrino.invalid/app/kestrino", false},
        {"SubdomainOfServiceHost", "https://www." + host() + "/app/kestrino", false},
        {"ServiceHostAsSubdomain", "https" + authority + ".evil.invalid/app/kestrino", false},
        {"NoScheme", "//" + host() + "/app/kestrino", false},
        {"RelativePath", "/app/kestrino", false},
        {"AboutBlank", "about:blank", false},
        {"Empty", "", false},
        {"Unparseable", workspace() + "/a b", false},
        {"EncodedNulKeptAsAByte", workspace() + "/%00", true},
        {"EscapeCutShortAtTheEnd", workspace() + "/%4", false},
        {"LonePercentAtTheEnd", workspace() + "%", false},
        {"EscapeWithoutHexDigits", workspace() + "/%zz", false},
        {"EscapeInTheQueryChecked", workspace() + "?q=%g0", false},
        {"QuestionMarksInQueryAndFragment", workspace() + "?a?b#c?d/e", true},
        {"SecondHashInFragment", workspace() + "#a#b", false},
        {"BracketInQuery", workspace() + "?a[0]=1", false},
        {"Backslash", workspace() + "\\x", false},
        {"RawNonAscii", workspace() + "/caf\xC3\xA9", false},
        {"EncodedNonAscii", workspace() + "/caf%C3%A9", true},
        {"EncodedSlashRightAfterWorkspace", origin() + "/app/kestrino%2F", true},
        {"TwoTrailingSlashes", workspace() + "//", true},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationPolicyWorkspaceTest, testing::ValuesIn(workspaceCases()),
                         caseName);

// Host names ignore case on the network, but the rule compares them as written, so an upper-case
// host is refused even though it would reach the same server.
TEST(NavigationPolicyTest, HostDifferingOnlyInCaseIsNotTheServiceHost) {
    std::string upper = host();
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == host()) {
        GTEST_SKIP() << "the service host has no letters to change the case of";
    }

    EXPECT_FALSE(Policy::isWorkspace("https://" + upper + "/app/kestrino"));
}

class NavigationPolicyExternalTest : public testing::TestWithParam<AddressCase> {};

// The answer depends on the scheme and on whether the address parses, not on the host.
TEST_P(NavigationPolicyExternalTest, AllowsOnlyExternalSchemes) {
    EXPECT_EQ(Policy::external(GetParam().url), GetParam().expected);
}

std::vector<AddressCase> externalCases() {
    // The workspace itself is expected to pass, so a true result does not mean that an address
    // lies outside it; that is for isWorkspace to say. The scheme is matched whole and in lower
    // case: "httpsx:" and "HTTPS:" fail, and so does "https" without a colon. A permitted scheme
    // is not enough either, as "mailto:a b" fails on its raw space.
    return {
        {"Mailto", "mailto:someone@example.test?subject=hi", true},
        {"BareMailto", "mailto:", true},
        {"Http", "http://example.test/", true},
        {"Https", "https://example.test/page?x=1#y", true},
        {"ServicePageOutsideWorkspace", origin() + "/donate", true},
        {"ServiceRoot", origin(), true},
        {"WorkspaceItself", workspace(), true},
        {"Tel", "tel:+15551234567", false},
        {"File", "file:///etc/hosts", false},
        {"Data", "data:text/plain,hello", false},
        {"Blob", "blob:" + origin() + "/123e4567-e89b-12d3-a456-426614174000", false},
        {"AboutBlank", "about:blank", false},
        {"CallbackScheme", "kestrino://auth?code=x", false},
        {"Javascript", "javascript:void(0)", false},
        {"NoSchemeNetworkPath", "//example.test/a", false},
        {"NoSchemeRelativePath", "/a/b", false},
        {"Empty", "", false},
        {"UpperCaseHttps", "HTTPS://example.test/", false},
        {"MixedCaseMailto", "Mailto:someone@example.test", false},
        {"Unparseable", "https://example.test/a b", false},
        {"SchemeWithoutColon", "https", false},
        {"LongerSchemeStartingTheSame", "httpsx://example.test/", false},
        {"UnparseableMailto", "mailto:a b", false},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationPolicyExternalTest, testing::ValuesIn(externalCases()),
                         caseName);

// Compared character for character, so a change to the event name or the quoting in the policy has
// to be repeated here.
constexpr std::string_view resumeScript =
    "window.dispatchEvent(new Event('kestrino:native-resume'));";

// Both conditions hold here: the page is in the workspace and the flag is true. A deeper path, a
// query or a fragment makes no difference, because the rule goes by isWorkspace rather than by one
// fixed address.
TEST(NavigationPolicyTest, ResumeScriptForWorkspaceOnceReady) {
    EXPECT_EQ(Policy::nativeResumeScript(workspace(), true), resumeScript);
    EXPECT_EQ(Policy::nativeResumeScript(workspace() + "/channels/42?x=1#y", true), resumeScript);
    // The cancellation address is a workspace address too.
    EXPECT_EQ(Policy::nativeResumeScript(cancellation(), true), resumeScript);
}

// Each line breaks at least one condition and expects std::nullopt, meaning no script to run
// rather than an empty one. A missing address is refused like one outside the workspace, whatever
// the flag says.
TEST(NavigationPolicyTest, NoResumeScriptUnlessReadyOnWorkspace) {
    EXPECT_EQ(Policy::nativeResumeScript(workspace(), false), std::nullopt);
    EXPECT_EQ(Policy::nativeResumeScript(std::nullopt, true), std::nullopt);
    EXPECT_EQ(Policy::nativeResumeScript(std::nullopt, false), std::nullopt);
    EXPECT_EQ(Policy::nativeResumeScript("about:blank", true), std::nullopt);
    EXPECT_EQ(Policy::nativeResumeScript(origin() + "/donate", true), std::nullopt);
    EXPECT_EQ(Policy::nativeResumeScript("", true), std::nullopt);
    EXPECT_EQ(Policy::nativeResumeScript(workspace() + "/a b", true), std::nullopt);
}

// The fields follow the argument order of canCancelAuthentication, with the expected result last.
// The two adjacent frame flags are easy to swap in a table row: the source's comes first, then the
// target's.
struct CancelCase {
    std::string name;
    std::string url;
    // std::nullopt stands for a navigation whose source is not known, which must be refused.
    std::optional<std::string> source;
    bool sourceIsMainFrame;
    bool targetIsMainFrame;
    bool expected;
};

// Prints the name alone, which is enough to find the row in the table.
std::ostream& operator<<(std::ostream& os, const CancelCase& testCase) {
    return os << testCase.name;
}

std::string cancelCaseName(const testing::TestParamInfo<CancelCase>& param) {
    return param.param.name;
}

class NavigationPolicyCancelTest : public testing::TestWithParam<CancelCase> {};

// Four things must hold together: the exact cancellation address, a source inside the workspace,
// and both source and target in the main frame.
TEST_P(NavigationPolicyCancelTest, OnlyTheWorkspacePageCancelsInItsOwnFrame) {
    const CancelCase& c = GetParam();
    // The view points into the test's parameter, which outlives the call. The optional type is
    // spelled out because a string_view and std::nullopt have no common type for the conditional
    // operator.
    const std::optional<std::string_view> source =
        c.source ? std::optional<std::string_view>(*c.source) : std::nullopt;

    EXPECT_EQ(
        Policy::canCancelAuthentication(c.url, source, c.sourceIsMainFrame, c.targetIsMainFrame),
        c.expected);
}

std::vector<CancelCase> cancelCases() {
    // The target is matched as a whole and not by its parts: an extra query item, a trailing slash
    // before the query, the value Cancel or a bare "#" at the end each make it fail. The source is
    // judged more loosely, as a workspace page with a deeper path and a query is accepted. The
    // three rows with a sub-frame cover each way the frame flags can be wrong.
    return {
        {"FromWorkspace", cancellation(), workspace(), true, true, true},
        {"FromDeeperWorkspacePage", cancellation(), workspace() + "/channels/42?x=1", true, true,
         true},
        {"FromCancellationAddress", cancellation(), cancellation(), true, true, true},
        {"ExtraQueryItemAfter", cancellation() + "&x=1", workspace(), true, true, false},
        {"ExtraQueryItemBefore", workspace() + "?x=1&native_auth=cancel", workspace(), true, true,
         false},
        {"Fragment", cancellation() + "#top", workspace(), true, true, false},
        {"EmptyFragment", cancellation() + "#", workspace(), true, true, false},
        {"TrailingSlashBeforeQuery", workspace() + "/?native_auth=cancel", workspace(), true, true,
         false},
        {"OtherValue", workspace() + "?native_auth=Cancel", workspace(), true, true, false},
        {"ExplicitPort", "https://" + host() + ":443/app/kestrino?native_auth=cancel", workspace(),
         true, true, false},
        {"Http", "http://" + host() + "/app/kestrino?native_auth=cancel", workspace(), true, true,
         false},
        {"WorkspaceWithoutQuery", workspace(), workspace(), true, true, false},
        {"SourceInSubFrame", cancellation(), workspace(), false, true, false},
        {"TargetInSubFrame", cancellation(), workspace(), true, false, false},
        {"BothInSubFrames", cancellation(), workspace(), false, false, false},
        {"NoSource", cancellation(), std::nullopt, true, true, false},
        {"SourceOutsideWorkspace", cancellation(), origin() + "/donate", true, true, false},
        {"SourceOtherHost", cancellation(), "https://other.kestrino.invalid/app/kestrino", true,
         true, false},
        {"SourceAboutBlank", cancellation(), "about:blank", true, true, false},
        {"SourceEmpty", cancellation(), "", true, true, false},
        {"SourceUnparseable", cancellation(), workspace() + "/a b", true, true, false},
    };
}

// Without this the suite would have no cases to run, since TEST_P only defines the body.
INSTANTIATE_TEST_SUITE_P(Cases, NavigationPolicyCancelTest, testing::ValuesIn(cancelCases()),
                         cancelCaseName);

}  // namespace
}  // namespace kestrino
