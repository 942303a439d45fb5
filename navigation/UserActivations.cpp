/*
 * Keeps a short queue of user presses, oldest first, and answers whether one is recent enough to
 * act on. The queries and the spend methods share one search, so both apply the same test of kind
 * and age. Queries leave the queue alone; spending removes entries, so a second spend needs
 * another fresh press.
 */
#include "navigation/UserActivations.h"

#include <algorithm>

namespace kestrino {

namespace {
// More presses than this within the fresh time are one user hammering keys.
constexpr std::size_t keptActivations = 16;
}  // namespace

void UserActivations::note(bool fromTopFrame, Clock::time_point at) {
    activations_.push_back(Activation{fromTopFrame, at});
    while (activations_.size() > keptActivations) {
        activations_.pop_front();
    }
}

// Searches from the back, so the last press noted wins. A press exactly freshFor old still counts,
// and one stamped later than `now` does not. Returns end() when nothing fits.
std::deque<UserActivations::Activation>::const_iterator UserActivations::fresh(
    Which which, Clock::time_point now) const {
    const auto match = std::find_if(activations_.rbegin(), activations_.rend(), [&](const auto& a) {
        const bool kind = which == Which::any || (which == Which::top) == a.fromTopFrame;
        return kind && a.at <= now && now - a.at <= freshFor;
    });
    // base() of a reverse iterator points one past its element, so stepping on first gives the
    // matched press itself.
    return match == activations_.rend() ? activations_.end() : std::next(match).base();
}

bool UserActivations::topFresh(Clock::time_point now) const {
    return fresh(Which::top, now) != activations_.end();
}

bool UserActivations::frameFresh(Clock::time_point now) const {
    return fresh(Which::frame, now) != activations_.end();
}

bool UserActivations::anyFresh(Clock::time_point now) const {
    return fresh(Which::any, now) != activations_.end();
}

bool UserActivations::newestFreshIsTop(Clock::time_point now) const {
    const auto match = fresh(Which::any, now);
    return match != activations_.end() && match->fromTopFrame;
}

bool UserActivations::spend(Which which, Clock::time_point now) {
    const auto match = fresh(which, now);
    // Presses noted after the match stay: with top, frame, top queued and all fresh, spending the
    // frame's leaves the last top.
    if (match == activations_.end()) {
        return false;
    }
    // One activation, one thing: it goes, and with it every older one, which a later hand-off
    // must not fall back on.
    activations_.erase(activations_.begin(), std::next(match));
    return true;
}

bool UserActivations::spendTop(Clock::time_point now) {
    return spend(Which::top, now);
}

bool UserActivations::spendFrame(Clock::time_point now) {
    return spend(Which::frame, now);
}

bool UserActivations::spendAny(Clock::time_point now) {
    return spend(Which::any, now);
}

void UserActivations::clear() {
    activations_.clear();
}

}  // namespace kestrino
