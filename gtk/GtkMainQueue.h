#pragma once

#include "platform/MainQueue.h"

namespace kestrino::gtk {

// Tasks on the default GLib main context, which GTK runs on the main thread.
class GtkMainQueue final : public platform::MainQueue {
public:
    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;
    std::chrono::steady_clock::time_point monotonicNow() const override;
};

}  // namespace kestrino::gtk
