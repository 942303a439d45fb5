/*
 * Drives DialogQueue without a real window. Queued callables note their own showing and keep the
 * finish callback they are given, so each test decides when a dialog is answered. A dialog comes
 * up once the window is visible and no other dialog is up, and the handling passed to a finish
 * runs before the next dialog is presented. Waiting dialogs count as attached, and a finish may
 * still be called after its queue is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/DialogQueue.h"

namespace kestrino::desktop {
namespace {

// Dialogs that record when they come up and hold their finish until the test answers them.
class Dialogs {
public:
    // The callable captures this, so the Dialogs object must still exist whenever the queue
    // presents the dialog.
    DialogQueue::Present dialog(const std::string& name) {
        return [this, name](DialogQueue::Finish finish) {
            shown.push_back(name);
            finishes.push_back(std::move(finish));
        };
    }

    // Answers the dialog shown last; the handling notes what it saw.
    void answer(DialogQueue& queue, const std::string& note = "answered") {
        // Copied, not referenced: finishing can bring up the next dialog, whose push_back may
        // reallocate finishes while this call is still running.
        auto finish = finishes.back();
        finish([&] {
            handled.push_back(note + (queue.hasAttachedDialog() ? " (still attached)" : ""));
        });
    }

    std::vector<std::string> shown;
    std::vector<std::string> handled;
    // Grows in step with shown, so the entry at an index finishes the dialog named at that index.
    std::vector<DialogQueue::Finish> finishes;
};

TEST(DialogQueueTest, ADialogAskedForWhileAnotherIsUpWaitsItsTurn) {
    DialogQueue queue;
    Dialogs dialogs;
    queue.setWindowVisible(true);
    queue.enqueue(dialogs.dialog("page alert"));
    queue.enqueue(dialogs.dialog("leave question"));
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"page alert"});
    EXPECT_TRUE(queue.hasAttachedDialog());

    dialogs.answer(queue);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"page alert", "leave question"}));
    // The last finish now belongs to "leave question", so this ends the second dialog.
    dialogs.answer(queue);
    EXPECT_FALSE(queue.hasAttachedDialog());
}

TEST(DialogQueueTest, TheAnswerIsHandledBeforeTheNextDialogComesUp) {
    DialogQueue queue;
    Dialogs dialogs;
    queue.setWindowVisible(true);
    queue.enqueue(dialogs.dialog("question"));
    queue.enqueue(dialogs.dialog("next alert"));
    // The answer closes the window: the next dialog waits for it to come back.
    dialogs.finishes.back()([&] {
        dialogs.handled.push_back(queue.hasAttachedDialog() ? "waiting one counts" : "none");
        // Hiding the window inside the handling makes the order visible: had the next dialog been
        // presented first, shown would already hold "next alert".
        queue.setWindowVisible(false);
    });
    EXPECT_EQ(dialogs.handled, std::vector<std::string>{"waiting one counts"});
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"question"});
    EXPECT_TRUE(queue.hasAttachedDialog());

    queue.setWindowVisible(true);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"question", "next alert"}));
}

TEST(DialogQueueTest, TheOnlyDialogStopsCountingBeforeItsAnswerIsHandled) {
    DialogQueue queue;
    Dialogs dialogs;
    queue.setWindowVisible(true);
    queue.enqueue(dialogs.dialog("alert"));
    dialogs.answer(queue);
    // A missing " (still attached)" proves the queue let go of the dialog before running the
    // handling.
    EXPECT_EQ(dialogs.handled, std::vector<std::string>{"answered"});
}

TEST(DialogQueueTest, NoDialogComesUpWhileTheWindowIsOffScreen) {
    DialogQueue queue;
    Dialogs dialogs;
    queue.enqueue(dialogs.dialog("alert"));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(queue.hasAttachedDialog());
    queue.setWindowVisible(true);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"alert"});
}

TEST(DialogQueueTest, OnlyTheFirstFinishCounts) {
    DialogQueue queue;
    Dialogs dialogs;
    queue.setWindowVisible(true);
    queue.enqueue(dialogs.dialog("first"));
    queue.enqueue(dialogs.dialog("second"));
    auto first = dialogs.finishes.front();
    first({});
    // If this repeat counted, it would end "second" and leave nothing attached below.
    first({});
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(queue.hasAttachedDialog());
}

// Stands for a completion a waiting dialog owns; counts its release.
struct Owned {
    explicit Owned(int& count) : releases(count) {}
    ~Owned() { ++releases; }
    int& releases;
};

TEST(DialogQueueTest, WaitingDialogsGoWithTheWindowAndALateAnswerShowsNothing) {
    // The counter, the dialogs and the finish are declared outside the block because they are used
    // after the queue is destroyed.
    int releases = 0;
    Dialogs dialogs;
    DialogQueue::Finish shownFinish;
    {
        DialogQueue queue;
        queue.setWindowVisible(true);
        queue.enqueue(dialogs.dialog("shown"));
        queue.enqueue([owned = std::make_shared<Owned>(releases)](DialogQueue::Finish) {
            FAIL() << "a dropped dialog came up";
        });
        shownFinish = dialogs.finishes.front();
    }
    // Copies of the callable share one Owned, so the count is exactly 1 once the queue has dropped
    // the last of them.
    EXPECT_EQ(releases, 1);
    bool handled = false;
    shownFinish([&] { handled = true; });
    EXPECT_TRUE(handled);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"shown"});
}

}  // namespace
}  // namespace kestrino::desktop
