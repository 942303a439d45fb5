/*
 * Maps a load failure to what the controller hears, or to nothing. A decision made while the
 * navigation waited for its response outranks both the error and the time-out flag.
 */
#include "page/LoadFailures.h"

namespace kestrino::LoadFailures {

std::optional<platform::NavigationFailure> reported(const Failure& failure) {
    if (failure.decidedBeforeResponse) {
        return std::nullopt;
    }
    switch (failure.error) {
        case EngineError::interruptedByPolicy:
            if (failure.mainFrameStoppedByDecision) {
                return std::nullopt;
            }
            // With no decision behind it, the interruption is reported like other errors.
            return platform::NavigationFailure::failed;
        case EngineError::cancelled:
            return failure.timedOut ? platform::NavigationFailure::timedOut
                                    : platform::NavigationFailure::cancelled;
        case EngineError::other:
            return platform::NavigationFailure::failed;
    }
    return platform::NavigationFailure::failed;
}

}  // namespace kestrino::LoadFailures
