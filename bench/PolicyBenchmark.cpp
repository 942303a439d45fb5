// How long the address policy takes to decide. Every navigation of the web view asks isWorkspace
// and external before it may go on, so a decision must stay well under the engine's own cost of a
// navigation (target: under 2 microseconds); authReturn runs once per authentication callback.
//
//     build/bench/kestrino_policy_benchmark [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <string>

#include "navigation/AuthenticationAddresses.h"
#include "navigation/NavigationPolicy.h"

namespace {

namespace Policy = kestrino::NavigationPolicy;

// Addresses a navigation meets, built from the configured service origin so the figures hold
// for any build setting.
std::string workspacePage() {
    return Policy::workspace();
}
std::string workspaceChannel() {
    return Policy::workspace() + "/C04ABCDEF/p1712345678?thread_ts=1712345678.000100#m42";
}
std::string otherPathOnService() {
    return Policy::origin() + "/app/kestrinox/settings";
}
std::string outsidePage() {
    return "https://docs.example.com/guide/getting-started?utm_source=chat#install";
}
std::string mailAddress() {
    return "mailto:someone@example.com?subject=Release%20notes";
}
std::string aboutBlank() {
    return "about:blank";
}
std::string notAnAddress() {
    return "https://exa mple.com/";
}
std::string longWorkspaceAddress() {
    return Policy::workspace() + "/search?q=" + std::string(4000, 'a');
}

std::string callbackWithCode() {
    return "kestrino://oauth?code=4%2F0AeanS0aBcDeFgHiJkLmNoPqRsTuVwXyZ&state=ignored";
}
std::string callbackWithError() {
    return "kestrino://oauth?error=access_denied&error_description=The%20user%20said%20no"
           "&error_code=403";
}
// The longest value accepted: 2047 user-perceived characters, each counted by the grapheme rule.
std::string callbackLongestCode() {
    return "kestrino://oauth?code=" + std::string(2047, 'x');
}
std::string callbackNotOurs() {
    return "https://auth.example.com/callback?code=abc";
}

template <typename Decide>
void decide(benchmark::State& state, std::string (*input)(), Decide decision) {
    const std::string url = input();
    for (auto _ : state) {
        auto result = decision(url);
        benchmark::DoNotOptimize(result);
    }
}

void isWorkspace(benchmark::State& state, std::string (*input)()) {
    decide(state, input, [](const std::string& url) { return Policy::isWorkspace(url); });
}

void external(benchmark::State& state, std::string (*input)()) {
    decide(state, input, [](const std::string& url) { return Policy::external(url); });
}

void authReturn(benchmark::State& state, std::string (*input)()) {
    decide(state, input, [](const std::string& url) { return Policy::authReturn(url); });
}

// One navigation decision as the controller makes it: is it the workspace, else may it go out.
void navigationDecision(benchmark::State& state, std::string (*input)()) {
    decide(state, input, [](const std::string& url) {
        return Policy::isWorkspace(url) ? 0 : (Policy::external(url) ? 1 : 2);
    });
}

}  // namespace

BENCHMARK_CAPTURE(isWorkspace, workspacePage, workspacePage);
BENCHMARK_CAPTURE(isWorkspace, workspaceChannel, workspaceChannel);
BENCHMARK_CAPTURE(isWorkspace, otherPathOnService, otherPathOnService);
BENCHMARK_CAPTURE(isWorkspace, outsidePage, outsidePage);
BENCHMARK_CAPTURE(isWorkspace, notAnAddress, notAnAddress);
BENCHMARK_CAPTURE(isWorkspace, longWorkspaceAddress, longWorkspaceAddress);

BENCHMARK_CAPTURE(external, outsidePage, outsidePage);
BENCHMARK_CAPTURE(external, mailAddress, mailAddress);
BENCHMARK_CAPTURE(external, aboutBlank, aboutBlank);
BENCHMARK_CAPTURE(external, longWorkspaceAddress, longWorkspaceAddress);

BENCHMARK_CAPTURE(navigationDecision, workspaceChannel, workspaceChannel);
BENCHMARK_CAPTURE(navigationDecision, outsidePage, outsidePage);
BENCHMARK_CAPTURE(navigationDecision, aboutBlank, aboutBlank);

BENCHMARK_CAPTURE(authReturn, callbackWithCode, callbackWithCode);
BENCHMARK_CAPTURE(authReturn, callbackWithError, callbackWithError);
BENCHMARK_CAPTURE(authReturn, callbackLongestCode, callbackLongestCode);
BENCHMARK_CAPTURE(authReturn, callbackNotOurs, callbackNotOurs);

BENCHMARK_MAIN();
