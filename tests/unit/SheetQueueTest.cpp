/*
 * Checks that SheetQueue shows one sheet at a time, in the order they were asked for, and only
 * while the window is visible. A sheet is a function that the queue calls with a finish callback;
 * calling that callback ends the sheet, runs the handling passed to it and then lets the next
 * sheet up. The Sheets helper stores these callbacks, so each test decides when a sheet is
 * answered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/SheetQueue.h"

namespace kestrino::desktop {
namespace {

// Sheets that record when they come up and hold their finish until the test answers them.
class Sheets {
public:
    SheetQueue::Present sheet(const std::string& name) {
        return [this, name](SheetQueue::Finish finish) {
            shown.push_back(name);
            finishes.push_back(std::move(finish));
        };
    }

    // Answers the sheet shown last; the handling notes what it saw.
    void answer(SheetQueue& queue, const std::string& note = "answered") {
        // Works on a copy, because finishing can bring up the next sheet, which appends to
        // finishes and may move the stored callbacks while one of them is running.
        auto finish = finishes.back();
        finish([&] {
            handled.push_back(note + (queue.hasAttachedDialog() ? " (still attached)" : ""));
        });
    }

    std::vector<std::string> shown;
    std::vector<std::string> handled;
    std::vector<SheetQueue::Finish> finishes;
};

TEST(SheetQueueTest, ASheetAskedForWhileAnotherIsUpWaitsItsTurn) {
    SheetQueue queue;
    Sheets sheets;
    // A new queue takes the window to be off screen, so without this nothing would come up.
    queue.setWindowVisible(true);
    queue.enqueue(sheets.sheet("page alert"));
    queue.enqueue(sheets.sheet("leave question"));
    EXPECT_EQ(sheets.shown, std::vector<std::string>{"page alert"});
    EXPECT_TRUE(queue.hasAttachedDialog());

    sheets.answer(queue);
    EXPECT_EQ(sheets.shown, (std::vector<std::string>{"page alert", "leave question"}));
    sheets.answer(queue);
    EXPECT_FALSE(queue.hasAttachedDialog());
}

TEST(SheetQueueTest, TheAnswerIsHandledBeforeTheNextSheetComesUp) {
    SheetQueue queue;
    Sheets sheets;
    queue.setWindowVisible(true);
    queue.enqueue(sheets.sheet("question"));
    queue.enqueue(sheets.sheet("next alert"));
    // The answer closes the window: the next sheet waits for it to come back.
    sheets.finishes.back()([&] {
        // The first sheet is over by now, but the waiting one still counts as attached.
        sheets.handled.push_back(queue.hasAttachedDialog() ? "waiting one counts" : "none");
        // Hiding the window inside the handling must hold back the next sheet, which works only if
        // the queue checks visibility after the handling.
        queue.setWindowVisible(false);
    });
    EXPECT_EQ(sheets.handled, std::vector<std::string>{"waiting one counts"});
    EXPECT_EQ(sheets.shown, std::vector<std::string>{"question"});
    EXPECT_TRUE(queue.hasAttachedDialog());

    queue.setWindowVisible(true);
    EXPECT_EQ(sheets.shown, (std::vector<std::string>{"question", "next alert"}));
}

TEST(SheetQueueTest, TheOnlySheetStopsCountingBeforeItsAnswerIsHandled) {
    SheetQueue queue;
    Sheets sheets;
    queue.setWindowVisible(true);
    queue.enqueue(sheets.sheet("alert"));
    sheets.answer(queue);
    // The note would end in "(still attached)" if the queue ran the handling before it let go of
    // the sheet.
    EXPECT_EQ(sheets.handled, std::vector<std::string>{"answered"});
}

TEST(SheetQueueTest, NoSheetComesUpWhileTheWindowIsOffScreen) {
    SheetQueue queue;
    Sheets sheets;
    queue.enqueue(sheets.sheet("alert"));
    EXPECT_TRUE(sheets.shown.empty());
    EXPECT_TRUE(queue.hasAttachedDialog());
    queue.setWindowVisible(true);
    EXPECT_EQ(sheets.shown, std::vector<std::string>{"alert"});
}

TEST(SheetQueueTest, OnlyTheFirstFinishCounts) {
    SheetQueue queue;
    Sheets sheets;
    queue.setWindowVisible(true);
    queue.enqueue(sheets.sheet("first"));
    queue.enqueue(sheets.sheet("second"));
    auto first = sheets.finishes.front();
    first({});
    // If this call counted, it would end the second sheet, which is up by now, and the queue would
    // report nothing attached.
    first({});
    EXPECT_EQ(sheets.shown, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(queue.hasAttachedDialog());
}

// Stands for a completion a waiting sheet owns; counts its release.
struct Owned {
    explicit Owned(int& count) : releases(count) {}
    ~Owned() { ++releases; }
    int& releases;
};

TEST(SheetQueueTest, WaitingSheetsGoWithTheWindowAndALateAnswerShowsNothing) {
    int releases = 0;
    Sheets sheets;
    // Declared outside the block so that it outlives the queue.
    SheetQueue::Finish shownFinish;
    {
        SheetQueue queue;
        queue.setWindowVisible(true);
        queue.enqueue(sheets.sheet("shown"));
        // The shared pointer keeps the count at one release however often the function is copied.
        queue.enqueue([owned = std::make_shared<Owned>(releases)](SheetQueue::Finish) {
            FAIL() << "a dropped sheet came up";
        });
        shownFinish = sheets.finishes.front();
    }
    // The waiting sheet was destroyed with the queue, and what it owned went with it.
    EXPECT_EQ(releases, 1);
    bool handled = false;
    // The handling still runs with the queue gone.
    shownFinish([&] { handled = true; });
    EXPECT_TRUE(handled);
    EXPECT_EQ(sheets.shown, std::vector<std::string>{"shown"});
}

}  // namespace
}  // namespace kestrino::desktop
