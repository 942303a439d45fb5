#pragma once

#include <optional>

#include "platform/Navigation.h"

// Which of the main frame's load failures reach the controller, and as what: the controller shows
// the failure view for any but a cancellation.
namespace kestrino::LoadFailures {

// The engine's error, in the cases the rule tells apart.
enum class EngineError {
    interruptedByPolicy,  // "frame load interrupted" (102)
    cancelled,            // the load was stopped
    other,
};

struct Failure {
    EngineError error = EngineError::other;
    // The failure came for a navigation that waited for its response, and was that decision.
    bool decidedBeforeResponse = false;
    // A decision stopped the main frame's load (a redirect or a response refused, or a response
    // turned into a download) since the load started.
    bool mainFrameStoppedByDecision = false;
    // The load outlived its time-out and was stopped for it.
    bool timedOut = false;
};

// The failure to report, or none. A decision's own end is no failure: a response turned into a
// download or ignored ends in "frame load interrupted" (WebKitGTK 2.50). Stopping a load reports
// a cancellation, which is a time-out when the load outlived its time.
std::optional<platform::NavigationFailure> reported(const Failure& failure);

}  // namespace kestrino::LoadFailures
