// Which of the main frame's load failures reach the controller, and which responses the view
// shows.
#include <gtest/gtest.h>

#include "page/LoadFailures.h"
#include "page/ShowableResponse.h"

namespace kestrino {
namespace {

using platform::NavigationFailure;
using Error = LoadFailures::EngineError;

TEST(LoadFailuresTest, ADecisionsOwnEndIsNoFailureAndAStopAfterTheTimeOutIsATimeOut) {
    struct Case {
        const char* what;
        // The engine's error, then three flags: a decision ended the load before any response
        // came, a decision refused the response or made it a download, and the time limit ran out.
        LoadFailures::Failure failure;
        std::optional<NavigationFailure> reported;
    };
    // The first flag outweighs the error and the time-out. The second silences interruptedByPolicy
    // but not cancelled, and the third turns cancelled into timedOut while other stays failed. So
    // {cancelled, false, false, true} gives timedOut, and setting the first flag as well gives
    // nothing.
    const Case cases[] = {
        {"a connection failure", {Error::other, false, false, false}, NavigationFailure::failed},
        {"a response refused or turned into a download",
         {Error::interruptedByPolicy, false, true, false},
         std::nullopt},
        // Interrupted while no decision stopped the load: something else went wrong.
        {"interrupted with no decision",
         {Error::interruptedByPolicy, false, false, false},
         NavigationFailure::failed},
        {"stopped", {Error::cancelled, false, false, false}, NavigationFailure::cancelled},
        {"stopped after a decision",
         {Error::cancelled, false, true, false},
         NavigationFailure::cancelled},
        {"stopped for its time-out",
         {Error::cancelled, false, false, true},
         NavigationFailure::timedOut},
        {"a connection failure just as the time ran out",
         {Error::other, false, false, true},
         NavigationFailure::failed},
        {"decided when the response never came", {Error::other, true, false, false}, std::nullopt},
        {"decided, and timed out", {Error::cancelled, true, false, true}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadFailures::reported(c.failure), c.reported) << c.what;
    }
}

TEST(ShowableResponseTest, AnAttachmentIsNotShownWhateverItsType) {
    struct Case {
        bool typeSupported;
        std::optional<std::string_view> disposition;
        bool shown;
    };
    // A supported type is shown unless the disposition is the word attachment, in each letter case
    // tried. The whole word has to match: attachments passes, as do an empty and a missing value.
    // An unsupported type is not shown, even with inline.
    const Case cases[] = {
        {true, std::nullopt, true},
        {true, "inline", true},
        {true, "attachment", false},
        {true, "ATTACHMENT", false},
        {true, "Attachment", false},
        {true, "attachments", true},
        {true, "", true},
        {false, std::nullopt, false},
        {false, "inline", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canShowResponse(c.typeSupported, c.disposition), c.shown)
            << c.typeSupported << " " << c.disposition.value_or("(none)");
    }
}

}  // namespace
}  // namespace kestrino
