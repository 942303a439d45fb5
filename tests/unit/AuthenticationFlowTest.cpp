/*
 * Pins down how AuthenticationFlow keeps at most one current attempt: begin installs a new one,
 * finish accepts it once, and cancel forgets it. The steps passed to begin and cancel run inside
 * the call, as the counters show right after it. An attempt that was replaced, cancelled or
 * already finished gets false from finish.
 */
#include <gtest/gtest.h>

#include "navigation/AuthenticationFlow.h"

namespace kestrino {
namespace {

TEST(AuthenticationFlowTest, AttemptEndsExactlyOnceAndStaleAttemptsAreIgnored) {
    AuthenticationFlow flow;
    int cancels = 0;
    // The step runs even on the first begin, with no earlier attempt to replace.
    const auto first = flow.begin([&] { ++cancels; });
    EXPECT_EQ(cancels, 1);

    const auto second = flow.begin([&] { ++cancels; });
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(first == second);
    EXPECT_FALSE(flow.finish(first));  // replaced by the newer attempt
    EXPECT_TRUE(flow.finish(second));
    EXPECT_FALSE(flow.finish(second));  // already ended
}

TEST(AuthenticationFlowTest, NewAttemptIsCurrentBeforeThePreviousSessionIsCancelled) {
    AuthenticationFlow flow;
    const auto old = flow.begin([] {});
    bool oldWasStaleDuringCancel = false;
    // The step asks about the old attempt while begin is still running; if the new one were
    // installed only afterwards, finish(old) would return true here.
    flow.begin([&] { oldWasStaleDuringCancel = !flow.finish(old); });
    EXPECT_TRUE(oldWasStaleDuringCancel);
}

TEST(AuthenticationFlowTest, CancelForgetsTheAttemptAndAlwaysRunsItsStepOnce) {
    AuthenticationFlow flow;
    int sessionCancels = 0;
    flow.cancel([&] { ++sessionCancels; });  // nothing current
    EXPECT_EQ(sessionCancels, 1);

    const auto attempt = flow.begin([] {});
    flow.cancel([&] { ++sessionCancels; });
    EXPECT_EQ(sessionCancels, 2);
    EXPECT_FALSE(flow.finish(attempt));
}

TEST(AuthenticationFlowTest, CopyOfAnAttemptFinishesItOnceForWhicheverComesFirst) {
    AuthenticationFlow flow;
    const auto attempt = flow.begin([] {});
    const auto copy = attempt;
    EXPECT_TRUE(copy == attempt);
    EXPECT_TRUE(flow.finish(copy));
    EXPECT_FALSE(flow.finish(attempt));
}

}  // namespace
}  // namespace kestrino
