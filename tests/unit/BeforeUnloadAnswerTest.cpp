/*
 * Checks both orders in which the user's answer and the end of the page's handler can meet: an
 * early answer is kept for the handler to return, a late one closes the dialog, and further
 * answers are ignored.
 */
#include <gtest/gtest.h>

#include "page/BeforeUnloadAnswer.h"

namespace kestrino {
namespace {

using Apply = BeforeUnloadAnswer::Apply;

TEST(BeforeUnloadAnswerTest, AnEarlyAnswerGoesOutWithTheHandlerAndALateOneClosesTheDialog) {
    for (const bool leave : {true, false}) {
        BeforeUnloadAnswer early;
        EXPECT_EQ(early.answer(leave), Apply::keep);
        EXPECT_EQ(early.handlerReturns(), std::optional<bool>(leave));

        BeforeUnloadAnswer late;
        EXPECT_EQ(late.handlerReturns(), std::nullopt);
        EXPECT_EQ(late.answer(leave), Apply::setAndClose);
    }
}

TEST(BeforeUnloadAnswerTest, OnlyTheFirstAnswerCounts) {
    BeforeUnloadAnswer early;
    early.answer(true);
    EXPECT_EQ(early.answer(false), Apply::ignore);
    EXPECT_EQ(early.handlerReturns(), std::optional<bool>(true));
    // Set by the handler already: nothing left to close.
    EXPECT_EQ(early.answer(false), Apply::ignore);

    BeforeUnloadAnswer late;
    // Called only to mark the handler as finished, so the next answer comes late.
    late.handlerReturns();
    EXPECT_EQ(late.answer(false), Apply::setAndClose);
    EXPECT_EQ(late.answer(true), Apply::ignore);
}

TEST(BeforeUnloadAnswerTest, AQuestionDroppedUnansweredStays) {
    // False means stay, as true is the answer for leaving.
    EXPECT_FALSE(BeforeUnloadAnswer::unanswered);
}

}  // namespace
}  // namespace kestrino
