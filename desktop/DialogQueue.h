#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>

// The dialogs attached to a window (modal for it), one at a time: a dialog asked for while
// another is up waits its turn, and none comes up while the window is off screen. GTK would
// stack every dialog it is given over the window at once, so a page's alert and the question
// that waited for it would cover each other. Only the standard library here, so the unit tests
// can check the order; AdwMainWindow shows the dialogs.
namespace kestrino::desktop {

class DialogQueue {
public:
    // Called by a shown dialog with the handling of its answer: the dialog stops counting as
    // attached, the handling runs, and only then does the next dialog come up (so a window closed
    // by that answer does not show the next one). Only the first call counts.
    using Finish = std::function<void(const std::function<void()>& handleAnswer)>;
    // Shows one dialog; it calls finish once answered.
    using Present = std::function<void(Finish finish)>;

    DialogQueue() = default;
    DialogQueue(const DialogQueue&) = delete;
    DialogQueue& operator=(const DialogQueue&) = delete;
    // Dialogs still waiting are dropped unshown: their window is going away.
    ~DialogQueue() {
        state_->closed = true;
        state_->waiting.clear();
    }

    void enqueue(Present present) {
        state_->waiting.push_back(std::move(present));
        presentNext(state_);
    }

    void setWindowVisible(bool visible) {
        state_->windowVisible = visible;
        presentNext(state_);
    }

    // A dialog is up or waiting for its turn.
    bool hasAttachedDialog() const { return state_->showing || !state_->waiting.empty(); }

private:
    struct State {
        std::deque<Present> waiting;
        bool showing = false;
        bool windowVisible = false;
        bool closed = false;
    };

    static void presentNext(const std::shared_ptr<State>& state) {
        if (state->closed || state->showing || !state->windowVisible || state->waiting.empty()) {
            return;
        }
        Present present = std::move(state->waiting.front());
        state->waiting.pop_front();
        state->showing = true;
        auto finished = std::make_shared<bool>(false);
        // The shown dialog keeps the state alive; a late answer after the window went shows
        // nothing more.
        present([state, finished](const std::function<void()>& handleAnswer) {
            if (*finished) {
                return;
            }
            *finished = true;
            state->showing = false;
            if (handleAnswer) {
                handleAnswer();
            }
            presentNext(state);
        });
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kestrino::desktop
