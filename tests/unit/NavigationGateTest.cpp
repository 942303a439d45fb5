// Who may steer the window, from sequences of the engine's events: each row is an attack that a
// frame of another site tried, or one of the workspace's own paths, and what came of each
// decision in it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "kestrino/BuildSettings.h"
#include "navigation/NavigationGate.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {
namespace {

using namespace std::chrono_literals;
using platform::EngineNavigation;
using platform::EngineResponse;
using Clock = NavigationGate::Clock;

// workspace and service come from NavigationPolicy, so the rows follow the addresses that the
// gate's rules compare with.
const std::string workspace = NavigationPolicy::workspace();
const std::string service = NavigationPolicy::origin();
// Uses the configured authorization host and the workspace as redirect target, so that the gate
// takes it for a sign-in: after a fresh click the outcome is "sign-in" and not "browser".
const std::string authorize = "https://" + std::string(build::authorizationHost) +
                              "/auth/v1/authorize?provider=google&redirect_to=" + workspace +
                              "&code_challenge_method=s256&code_challenge=abc";
// The sender's address in the frame reports below. Its host reappears as the site in the outcomes
// of a frame's downloads.
const std::string frame = "https://attacker.example/embed";
const std::string outside = "https://attacker.example/landing";
const std::string frameBlob = "blob:https://attacker.example/6a2e";

// One step of a sequence: a report, the passing of time, or a decision whose outcome is noted.
struct Report {
    // Passed to the gate with the current time. It changes the gate's state but adds no outcome.
    platform::NavigationReport report;
};
struct Wait {
    // Added to the clock in run, so it ages the activations noted before it.
    std::chrono::milliseconds time;
};
struct Request {
    EngineNavigation navigation;
};
struct Response {
    // Its mainFrame flag finally tells which frame a waiting request was for.
    EngineResponse response;
};
struct FailedBeforeResponse {
    // The address of a waiting request that ended without a response; the gate gets nothing else
    // to decide from.
    std::string url;
};
using Step = std::variant<Report, Wait, Request, Response, FailedBeforeResponse>;

// The true marks a click in the top frame, where frameActivation passes false. The gate keeps the
// two apart: a frame's click does not pay for the page's navigation.
Step topActivation() {
    return Report{platform::ActivationReport{true, workspace}};
}
Step frameActivation() {
    return Report{platform::ActivationReport{false, frame}};
}
// The report's own gesture field stays false, so a hand-off after it must rest on a noted
// activation.
Step pageNavigates(std::string url, bool download = false) {
    return Report{platform::NavigateReport{std::move(url), false, download}};
}
// The last true says that the link is in the top frame, and workspace is the page holding it.
// frameLinkClicked passes false and the frame's address.
Step topLinkClicked(std::string url) {
    return Report{platform::TopLinkClickReport{std::move(url), false, workspace, true}};
}
Step frameLinkClicked(std::string url, bool download = false) {
    return Report{platform::TopLinkClickReport{std::move(url), download, frame, false}};
}
Step frameNavigatesItself(std::string url) {
    return Report{platform::FrameNavigateReport{std::move(url), frame}};
}
Step frameDownloadRequested(std::string url) {
    return Report{platform::FrameDownloadReport{std::move(url), frame}};
}
Step ownLoad(std::string url) {
    return Report{
        platform::OwnNavigationReport{platform::OwnNavigationReport::Kind::load, std::move(url)}};
}
// engineGesture is the engine's own flag, which rows set to true even where the outcome must be a
// cancel. The referrer tells who started the navigation when no report does.
Step request(std::string url, bool engineGesture = false,
             std::optional<std::string> referrer = std::nullopt) {
    EngineNavigation navigation;
    navigation.url = std::move(url);
    navigation.userGesture = engineGesture;
    navigation.referrer = std::move(referrer);
    return Request{navigation};
}
// The default "document" makes this a redirect of the main frame; "iframe" makes it a sub-frame's.
Step redirect(std::string url, std::string destination = "document") {
    EngineNavigation navigation;
    navigation.url = std::move(url);
    navigation.redirect = true;
    navigation.fetchDestination = std::move(destination);
    return Request{navigation};
}
// The gesture flag is true by default, so a row that gets "none" with no hand-off shows that the
// flag alone opens nothing.
Step newWindow(std::string url, bool engineGesture = true) {
    EngineNavigation navigation;
    navigation.url = std::move(url);
    navigation.newWindow = true;
    navigation.userGesture = engineGesture;
    return Request{navigation};
}
// With canShow false the engine cannot display the content, so the decision is whether to save it
// or drop it.
Step response(std::string url, bool mainFrame, bool canShow = true) {
    return Response{EngineResponse{std::move(url), mainFrame, canShow}};
}

// Gives a suffix for the outcome, empty without a hand-off, so that run can append it
// unconditionally. The browser case includes the address, because rows with redirects check which
// of the two addresses is opened.
std::string described(const std::optional<NavigationRules::Handoff>& handoff) {
    if (!handoff) {
        return "";
    }
    using Kind = NavigationRules::Handoff::Kind;
    switch (handoff->kind) {
        case Kind::openOutside:
            return " + browser " + handoff->url;
        case Kind::beginAuthentication:
            return " + sign-in";
        case Kind::cancelAuthentication:
            return " + sign-in cancelled";
    }
    // The switch covers the kinds without a default, so a compiler can warn when one is added;
    // this return ends the path for other values.
    return "";
}

// "wait" means that the request may go out and is judged again when its response or its failure
// arrives.
std::string described(platform::NavigationActionPolicy policy) {
    using Policy = platform::NavigationActionPolicy;
    switch (policy) {
        case Policy::allow:
            return "allow";
        case Policy::cancel:
            return "cancel";
        case Policy::download:
            return "download";
        case Policy::decideAtResponse:
            return "wait";
    }
    return "";
}

// The words differ from those for requests, so a row shows which kind of decision it got: "wait",
// "drop" is a request let through and its response refused.
std::string described(platform::NavigationResponsePolicy policy) {
    using Policy = platform::NavigationResponsePolicy;
    switch (policy) {
        case Policy::allow:
            return "show";
        case Policy::cancel:
            return "drop";
        case Policy::download:
            return "save";
    }
    return "";
}

// Keeps three cases apart: no value means that no frame's file is involved, an empty string is a
// frame's file with no site named, and any other value is the site to name.
std::string described(const std::optional<std::string>& frameFileSite) {
    if (!frameFileSite) {
        return "";
    }
    return frameFileSite->empty() ? " (frame's file)" : " (file from " + *frameFileSite + ")";
}

// Runs the steps on a fresh gate whose main frame shows the workspace; the outcome of each
// decision, in order.
std::vector<std::string> run(const std::vector<Step>& steps) {
    NavigationGate gate;
    // The starting value is arbitrary. The clock moves only through Wait, so steps with no Wait
    // between them share one instant and the results do not depend on the machine's speed.
    Clock::time_point now{1000s};
    // The main frame's address as the caller knows it, passed to the decisions on navigations and
    // new windows.
    std::optional<std::string> shown = workspace;
    std::vector<std::string> outcomes;
    for (const Step& step : steps) {
        if (const auto* report = std::get_if<Report>(&step)) {
            gate.report(report->report, now);
        } else if (const auto* wait = std::get_if<Wait>(&step)) {
            now += wait->time;
        } else if (const auto* req = std::get_if<Request>(&step)) {
            // New windows have a decision method of their own, which answers loadHere or none
            // instead of a policy, hence the continue before decideNavigation.
            if (req->navigation.newWindow) {
                const auto decision = gate.decideNewWindow(req->navigation, shown, now);
                outcomes.push_back(
                    std::string(decision.answer == platform::NewWindowAnswer::loadHere ? "load here"
                                                                                       : "none") +
                    described(decision.handoff));
                continue;
            }
            const auto decision = gate.decideNavigation(req->navigation, shown, now);
            // The parts are joined in a fixed order: policy, " main", hand-off, file. " main" is
            // missing both for a sub-frame and for a target not yet known, so "cancel" and "cancel
            // main" are different results.
            outcomes.push_back(described(decision.answer.policy) +
                               (decision.answer.mainFrame ? " main" : "") +
                               described(decision.handoff) + described(decision.frameFileSite));
        } else if (const auto* res = std::get_if<Response>(&step)) {
            const auto decision = gate.decideResponse(res->response, now);
            outcomes.push_back(described(decision.policy) + described(decision.handoff) +
                               described(decision.frameFileSite));
            // Only a main-frame response that is allowed replaces the page. An allowed request or
            // a frame's response leaves shown alone, so the steps after it are still judged from
            // the old page.
            if (res->response.mainFrame &&
                decision.policy == platform::NavigationResponsePolicy::allow) {
                shown = res->response.url;
            }
        } else if (const auto* failed = std::get_if<FailedBeforeResponse>(&step)) {
            // The result is optional: if no waiting request has this address, the outcome is "not
            // waited for" instead of a policy.
            const auto decision = gate.decideFailedBeforeResponse(failed->url, now);
            outcomes.push_back(decision ? described(decision->answer.policy) +
                                              described(decision->handoff)
                                        : "not waited for");
        }
    }
    return outcomes;
}

struct Sequence {
    const char* name;
    // Reports and waits add no outcome, so a row lists one outcome for each request, response and
    // failure among its steps, in their order.
    std::vector<Step> steps;
    std::vector<std::string> outcomes;
};

// Each sequence gets its own gate from run, so rows can be added or reordered freely. EXPECT lets
// the rows after a failed one still run, and the name tells them apart.
void expectSequences(const std::vector<Sequence>& sequences) {
    for (const auto& sequence : sequences) {
        EXPECT_EQ(run(sequence.steps), sequence.outcomes) << sequence.name;
    }
}

// How the frame's blob is loaded decides its fate. A clicked top link is known to aim at the main
// frame and is cancelled at once. A top.location has an unknown target, so it waits and is dropped
// when the response turns out to be the main frame's. Loaded by the frame in itself, it is
// allowed. about:blank from a top.location does not wait but is cancelled at the request.
TEST(NavigationGateTest, AFramesOwnPageNeverFillsTheWindow) {
    expectSequences({
        {"a real click on the frame's target=_top link to its own blob",
         {frameActivation(), frameLinkClicked(frameBlob), request(frameBlob, true)},
         {"cancel main"}},
        {"the frame's top.location to its blob, seconds after a click in it",
         {frameActivation(), Wait{4s}, request(frameBlob, true, "https://attacker.example/"),
          response(frameBlob, true)},
         {"wait", "drop"}},
        {"the frame's blob, loaded inside the frame itself",
         {frameNavigatesItself(frameBlob), request(frameBlob)},
         {"allow"}},
        {"the frame's top.location to about:blank",
         {frameActivation(), request("about:blank", true)},
         {"cancel"}},
        {"the frame navigating itself to about:blank",
         {frameNavigatesItself("about:blank"), request("about:blank")},
         {"allow"}},
        {"the frame's top.location to a data document",
         {request("data:text/html,x", true), response("data:text/html,x", true)},
         {"wait", "drop"}},
        {"the workspace's own blob document",
         {pageNavigates("blob:" + service + "/77"), request("blob:" + service + "/77")},
         {"allow main"}},
        {"the workspace's own about:blank",
         {pageNavigates("about:blank"), request("about:blank")},
         {"allow main"}},
    });
}

// In the first row both requests carry the engine's gesture, yet one activation pays for one
// hand-off: the first opens the browser and the second is a bare cancel. Age counts too: 800 ms is
// fresh enough for a sign-in, four seconds is too old for an outside address. The row with the
// replaced page has no Wait, so it is the new page that ends the click there, not its age.
TEST(NavigationGateTest, AGestureIsSpentOnceAndSoon) {
    expectSequences({
        {"one click in the page, two script navigations outside",
         {topActivation(), pageNavigates(outside), request(outside, true), pageNavigates(outside),
          request(outside, true)},
         {"cancel main + browser " + outside, "cancel main"}},
        {"a click, then a script navigation outside four seconds later",
         {topActivation(), Wait{4s}, pageNavigates(outside), request(outside, true)},
         {"cancel main"}},
        {"a script navigation outside with no click at all",
         {pageNavigates(outside), request(outside, true)},
         {"cancel main"}},
        {"a sign-in by a client library: a click, its configuration fetched, then the authorize "
         "address",
         {topActivation(), Wait{800ms}, pageNavigates(authorize), request(authorize)},
         {"cancel main + sign-in"}},
        {"a sign-in six seconds after the click",
         {topActivation(), Wait{6s}, pageNavigates(authorize), request(authorize)},
         {"cancel main"}},
        {"a real click on the workspace's outside link",
         {topActivation(), topLinkClicked(outside), request(outside, true)},
         {"cancel main + browser " + outside}},
        {"a click does not outlive the page it was made in",
         {topActivation(), pageNavigates(workspace + "/next"), request(workspace + "/next", true),
          response(workspace + "/next", true), pageNavigates(outside), request(outside)},
         {"allow main", "show", "cancel main"}},
        {"a frame's click is not the page's",
         {frameActivation(), pageNavigates(outside), request(outside, true)},
         {"cancel main"}},
        {"a new window on the page's click opens one thing",
         {topActivation(), newWindow(outside), newWindow(outside)},
         {"none + browser " + outside, "none"}},
        {"a new window without a fresh activation",
         {topActivation(), Wait{5s}, newWindow(outside)},
         {"none"}},
        {"a new window after a click in a frame: the browser, never the window",
         {frameActivation(), newWindow(workspace + "/x"), frameActivation(), newWindow(outside)},
         {"none", "none + browser " + outside}},
    });
}

// In the first row the click went to the request that hangs, so the later redirect of the top has
// none to use and is cancelled without a hand-off. In the last row the workspace loads in between.
// The late response then meets no waiting request and gets "show", while the outside address that
// still waits in the next test gets "drop".
TEST(NavigationGateTest, OneClickIsNeverLentToALaterNavigation) {
    expectSequences({
        {"a frame's click whose navigation hangs, then a gesture-less redirect of the top",
         {frameActivation(), request("https://hangs.example/", true, "https://attacker.example/"),
          Wait{6s}, request("https://attacker.example/r", false, "https://attacker.example/"),
          redirect(outside)},
         {"wait", "wait", "cancel main"}},
        {"a frame's click on an authorize address, then a redirect of the top",
         {frameActivation(), request(authorize, true, "https://attacker.example/"),
          redirect(authorize)},
         {"wait", "cancel main"}},
        {"what waited is forgotten when a new page loads",
         {frameActivation(), request("https://hangs.example/", true, "https://attacker.example/"),
          ownLoad(workspace), request(workspace), response(workspace, true),
          response("https://hangs.example/", true)},
         {"wait", "allow main", "show", "show"}},
    });
}

// Addresses of the service are refused at the request when another site's frame started it,
// because the request alone would already reach the service with its cookies. Other addresses
// wait, since a frame that loads its own content looks the same at that point. In the last row the
// browser gets the form's own address and not the redirect's target, because the late report lets
// the redirect name its start.
TEST(NavigationGateTest, AnUnclickedFrameSpendsNoCookiesOfTheService) {
    expectSequences({
        {"the frame moves the top to the service's logout",
         {request(service + "/api/logout", false, "https://attacker.example/")},
         {"cancel"}},
        {"the frame moves the top to a workspace deep link of its choosing",
         {request(workspace + "/room?invite=evil", false, "https://attacker.example/")},
         {"cancel"}},
        {"the frame moves the top to an outside address: shown nowhere, opened by nothing",
         {frameActivation(), request(outside, true, "https://attacker.example/"),
          response(outside, true)},
         {"wait", "drop"}},
        {"the workspace's own frame of the service loads",
         {request(service + "/embed/doc", false, workspace),
          response(service + "/embed/doc", false)},
         {"wait", "show"}},
        {"a frame's nested frame of another site loads",
         {request("https://player.example/v", false, "https://attacker.example/"),
          response("https://player.example/v", false)},
         {"wait", "show"}},
        {"a form of the workspace, reported after its decision (WebKitGTK 2.52)",
         {request(workspace + "/search", false, workspace), pageNavigates(workspace + "/search"),
          response(workspace + "/search", true)},
         {"wait", "show"}},
        {"a form of the workspace that redirects, reported after its decision",
         {request(workspace + "/login", false, workspace), pageNavigates(workspace + "/login"),
          redirect(workspace + "/home"), response(workspace + "/home", true)},
         {"wait", "allow main", "show"}},
        {"a form of the workspace whose redirect leaves the workspace",
         {topActivation(), request(service + "/go", false, workspace),
          pageNavigates(service + "/go"), redirect(outside)},
         {"wait", "cancel main + browser " + service + "/go"}},
    });
}

// A file from another site's frame costs a fresh click in a frame. Two files at the same instant
// show it: the first uses the click up and is saved, the second is dropped. A click in the top
// frame does not count. The service's file in its own frame and the workspace page's files need no
// click, so an export started by a script still works.
TEST(NavigationGateTest, FilesFromFramesAskOnlyOnAFreshClick) {
    expectSequences({
        {"a frame's file with no click",
         {response("https://attacker.example/f.zip", false, false)},
         {"drop"}},
        {"one click, two files",
         {frameActivation(), response("https://attacker.example/a.zip", false, false),
          response("https://attacker.example/b.zip", false, false)},
         {"save (file from attacker.example)", "drop"}},
        {"a file twelve seconds after the click",
         {frameActivation(), Wait{12s}, response("https://attacker.example/f.zip", false, false)},
         {"drop"}},
        {"a click in the page does not buy a frame's file",
         {topActivation(), response("https://attacker.example/f.zip", false, false)},
         {"drop"}},
        {"a frame's download link, clicked",
         {frameActivation(), frameDownloadRequested(frameBlob), request(frameBlob)},
         {"download (file from attacker.example)"}},
        {"a frame's download link, unclicked",
         {frameDownloadRequested(frameBlob), request(frameBlob)},
         {"cancel"}},
        {"a file of the service in the service's own frame",
         {request(service + "/files/1", false, workspace),
          response(service + "/files/1", false, false)},
         {"wait", "save (frame's file)"}},
        {"the workspace page's own export needs no click",
         {pageNavigates(service + "/export.csv", true), request(service + "/export.csv")},
         {"download main"}},
        {"the workspace page's file response needs no click",
         {response(service + "/export.csv", true, false)},
         {"save"}},
    });
}

// These rows guard against rules that refuse too much. In the last one the browser gets the
// redirect's target, unlike the redirected form in the earlier test: this load was reported before
// its request, so it names no other start. The row with the unreachable address ends in a bare
// "cancel", so a failed load is not handed to the browser even right after a click.
TEST(NavigationGateTest, TheWorkspacesOwnPathsKeepWorking) {
    expectSequences({
        {"the application loads the workspace",
         {ownLoad(workspace), request(workspace)},
         {"allow main"}},
        {"a script navigation inside the workspace",
         {pageNavigates(workspace + "/b"), request(workspace + "/b")},
         {"allow main"}},
        {"a link click inside the workspace (WebKitGTK 2.52 reports navigate late)",
         {topActivation(), topLinkClicked(workspace + "/c"), request(workspace + "/c", true)},
         {"allow main"}},
        {"a redirect of the workspace's own load stays its own",
         {pageNavigates(workspace + "/old"), request(workspace + "/old"),
          redirect(workspace + "/new")},
         {"allow main", "allow main"}},
        {"a frame's own navigation, to anywhere",
         {frameNavigatesItself(outside), request(outside), response(outside, false)},
         {"allow", "show"}},
        {"a sub-frame redirect", {redirect(outside, "iframe")}, {"allow"}},
        {"a real click on a frame's target=_top link to the workspace",
         {frameActivation(), frameLinkClicked(workspace + "/shared"),
          request(workspace + "/shared", true)},
         {"allow main"}},
        {"a real click on a frame's target=_top outside link",
         {frameActivation(), frameLinkClicked(outside), request(outside, true)},
         {"cancel main + browser " + outside}},
        {"a frame's script click on such a link has no engine gesture",
         {frameLinkClicked(outside), request(outside, false)},
         {"cancel main"}},
        {"a click in a frame whose outside address cannot be reached",
         {frameActivation(), request(outside, true, "https://attacker.example/"),
          FailedBeforeResponse{outside}},
         {"wait", "cancel"}},
        {"an outside page the workspace reached through a redirect, on a click",
         {topActivation(), pageNavigates(workspace + "/out"), request(workspace + "/out"),
          redirect(outside)},
         {"allow main", "cancel main + browser " + outside}},
    });
}

TEST(NavigationGateTest, UserActivationsAreFreshForThreeSecondsAndSpentNewestFirst) {
    UserActivations activations;
    const Clock::time_point start{100s};
    // The top's activation is at 0 s and the frame's at 1 s, which makes the frame's the newest in
    // the checks below.
    activations.note(true, start);
    activations.note(false, start + 1s);
    // The limit is inclusive: an age of exactly three seconds is still fresh, and one millisecond
    // more is not.
    EXPECT_TRUE(activations.topFresh(start + 3s));
    EXPECT_FALSE(activations.topFresh(start + 3001ms));
    // Noted a second later than the top's, the frame's activation is exactly three seconds old
    // here.
    EXPECT_TRUE(activations.frameFresh(start + 4s));
    // Both are fresh at this time, two seconds and one second old, and the younger is the frame's.
    EXPECT_FALSE(activations.newestFreshIsTop(start + 2s));
    // Spending the frame's also spends the older one of the top.
    EXPECT_TRUE(activations.spendFrame(start + 2s));
    EXPECT_FALSE(activations.anyFresh(start + 2s));
    // A time before an activation (a clock that went back) does not make it fresh.
    activations.note(true, start + 10s);
    EXPECT_FALSE(activations.topFresh(start + 9s));
    // An age of zero counts as fresh, so an activation can be spent at the instant it was noted.
    EXPECT_TRUE(activations.spendTop(start + 10s));
    // The same instant again, so it is the spending and not the age that makes this fail.
    EXPECT_FALSE(activations.spendTop(start + 10s));
}

}  // namespace
}  // namespace kestrino
