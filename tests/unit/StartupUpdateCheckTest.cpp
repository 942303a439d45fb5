/*
 * Drives a start-up update check against a fake updater that logs its calls in a journal. Every
 * row of the table sets the updater's answers, then names the exact calls expected, in order, and
 * whether the start reports an error. Each row gets one call further than the row before, from a
 * failed start to a background check, so each condition is seen to end the sequence at its own
 * point.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/FakeUpdater.h"
#include "updater/StartupUpdateCheck.h"

namespace kestrino {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Situation {
    const char* name;
    bool startFails;
    bool automaticChecks;
    bool busy;
    std::vector<std::string> calls;
    // Whether start() should return an error: a value in its result means failure, an empty result
    // means success.
    bool fails;
};

class StartupUpdateCheckTest : public ::testing::TestWithParam<Situation> {};

TEST_P(StartupUpdateCheckTest, ReadsInOrderAndChecksOnlyWhenAllowedAndIdle) {
    const auto& situation = GetParam();
    testing::Journal journal;
    testing::FakeUpdater updater(journal);
    if (situation.startFails) {
        updater.startFailure = "no feed";
    }
    updater.automaticChecks = situation.automaticChecks;
    updater.busy = situation.busy;
    StartupUpdateCheck check;

    const auto result = check.start(updater);

    EXPECT_EQ(result.has_value(), situation.fails);
    if (result) {
        EXPECT_EQ(result->message, "no feed");
    }
    // take() has to empty the journal as well as return it: the check after the second start
    // expects no entries, and every row has logged at least one call by now.
    EXPECT_EQ(journal.take(), situation.calls);

    // A second start does nothing at all and succeeds, also after a failed first one.
    EXPECT_FALSE(check.start(updater).has_value());
    EXPECT_THAT(journal.entries(), IsEmpty());
}

// StartFails allows automatic checks and is not busy, so only the failure can explain its single
// call.
INSTANTIATE_TEST_SUITE_P(
    Situations, StartupUpdateCheckTest,
    ::testing::Values(Situation{"StartFails", true, true, false, {"updater.start"}, true},
                      Situation{"AutomaticChecksOff",
                                false,
                                false,
                                false,
                                {"updater.start", "updater.automaticallyChecksForUpdates"},
                                false},
                      Situation{"AlreadyBusy",
                                false,
                                true,
                                true,
                                {"updater.start", "updater.automaticallyChecksForUpdates",
                                 "updater.sessionInProgress"},
                                false},
                      Situation{
                          "IdleWithChecksOn",
                          false,
                          true,
                          false,
                          {"updater.start", "updater.automaticallyChecksForUpdates",
                           "updater.sessionInProgress", "updater.checkForUpdatesInBackground"},
                          false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrino
