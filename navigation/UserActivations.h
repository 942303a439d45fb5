#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace kestrino {

// The user's real activations (a pointer button or a key pressed, seen as a trusted event in the
// frame it went to), each of which may hand one thing to another program: the browser or the
// mail client, a sign-in, a save dialog. An activation is spent by the first thing it opens, and
// is good for a short time only: long enough for a page to fetch what it needs between the click
// and its navigation (a sign-in client library reads its provider's configuration and derives its
// code challenge first), too short for a later navigation, made without the user, to use it.
// A new page starts with none.
class UserActivations {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds freshFor{3000};

    void note(bool fromTopFrame, Clock::time_point at);
    // Whether an unspent activation of the top frame (or of any frame) is fresh at `now`.
    bool topFresh(Clock::time_point now) const;
    bool frameFresh(Clock::time_point now) const;
    bool anyFresh(Clock::time_point now) const;
    // Whether the newest fresh activation is the top frame's; false when none is fresh.
    bool newestFreshIsTop(Clock::time_point now) const;
    // Spends the newest fresh activation of that kind; false when there is none.
    bool spendTop(Clock::time_point now);
    bool spendFrame(Clock::time_point now);
    bool spendAny(Clock::time_point now);
    void clear();

private:
    struct Activation {
        bool fromTopFrame = false;
        Clock::time_point at;
    };
    enum class Which { top, frame, any };
    std::deque<Activation>::const_iterator fresh(Which which, Clock::time_point now) const;
    bool spend(Which which, Clock::time_point now);

    std::deque<Activation> activations_;
};

}  // namespace kestrino
