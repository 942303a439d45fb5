// Where each navigation, response and new-window request of the web view goes: the engine's
// events reach the navigation gate, and the controller does what its answers hand over.
#include <utility>
#include <variant>

#include "app/KestrinoApp.h"

namespace kestrino {

using Handoff = NavigationRules::Handoff;

// Each decision carries at most one handoff, and an empty one means that nothing leaves the
// application. The callers run this before they return their answer, so the browser or the
// authentication step is started first. Only the first two kinds use the handoff's url; cancelling
// needs none.
void KestrinoApp::perform(const std::optional<Handoff>& handoff) {
    if (!handoff) {
        return;
    }
    switch (handoff->kind) {
        case Handoff::Kind::openOutside:
            platform_.desktop.openURL(handoff->url);
            return;
        case Handoff::Kind::beginAuthentication:
            authentication->begin(handoff->url);
            return;
        case Handoff::Kind::cancelAuthentication:
            authentication->cancel();
            return;
    }
}

platform::NavigationAnswer KestrinoApp::decideNavigation(
    platform::WebView& view, const platform::EngineNavigation& navigation) {
    auto decision =
        navigationGate.decideNavigation(navigation, view.url(), platform_.mainQueue.monotonicNow());
    // Noted whatever the answer is, and again in decideResponse with the response's own url, so
    // the download part hears the gate's frameFileSite at both stages.
    downloadSaving->noteFrameFile(navigation.url, decision.frameFileSite);
    perform(decision.handoff);
    return decision.answer;
}

platform::NavigationResponsePolicy KestrinoApp::decideResponse(
    platform::WebView&, const platform::EngineResponse& response) {
    auto decision = navigationGate.decideResponse(response, platform_.mainQueue.monotonicNow());
    downloadSaving->noteFrameFile(response.url, decision.frameFileSite);
    perform(decision.handoff);
    return decision.policy;
}

bool KestrinoApp::decideFailedBeforeResponse(platform::WebView&, const std::string& url) {
    // The gate may have no decision for this url; then the result is false and nothing is handed
    // over. With a decision, an answer of allow also gives false, and any other policy gives true.
    auto decision =
        navigationGate.decideFailedBeforeResponse(url, platform_.mainQueue.monotonicNow());
    if (!decision) {
        return false;
    }
    perform(decision->handoff);
    // An outside address that cannot be reached from here still opened in the browser; a
    // navigation refused here shows no failure either.
    return decision->answer.policy != platform::NavigationActionPolicy::allow;
}

void KestrinoApp::navigationReported(platform::WebView&, const platform::NavigationReport& report) {
    navigationGate.report(report, platform_.mainQueue.monotonicNow());
    // The gate gets every report, whatever its kind. get_if yields null unless the report is an
    // activation, so only presses reach clipboardReading, which decideClipboardRead later asks for
    // its verdict.
    if (const auto* press = std::get_if<platform::ActivationReport>(&report)) {
        clipboardReading.notePress(press->fromTopFrame, platform_.mainQueue.monotonicNow());
    }
}

platform::NewWindowAnswer KestrinoApp::newWindowRequested(
    platform::WebView& view, const platform::EngineNavigation& navigation) {
    auto decision =
        navigationGate.decideNewWindow(navigation, view.url(), platform_.mainQueue.monotonicNow());
    perform(decision.handoff);
    return decision.answer;
}

platform::NewWindowAnswer KestrinoApp::linkChosen(platform::WebView&, const std::string& url) {
    // Unlike newWindowRequested, this passes neither the view's current address nor the time: the
    // gate decides from the chosen url alone.
    auto decision = navigationGate.decideChosenLink(url);
    perform(decision.handoff);
    return decision.answer;
}

}  // namespace kestrino
