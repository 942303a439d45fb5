/*
 * Runs tasks on the default GLib main context, each as a one-shot source that owns its heap copy
 * of the task and frees it after the run.
 */
#include "gtk/GtkMainQueue.h"

#include <glib.h>

#include <memory>

namespace kestrino::gtk {

namespace {

gboolean runOnce(gpointer data) {
    (*static_cast<platform::MainQueue::Task*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) {
    delete static_cast<platform::MainQueue::Task*>(data);
}

}  // namespace

void GtkMainQueue::post(Task task) {
    // The source owns the task and frees it once it has run.
    auto owned = std::make_unique<Task>(std::move(task));
    // Default priority instead of the lower idle priority lets tasks run ahead of GTK's redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, owned.release(), deleteTask);
}

void GtkMainQueue::postAfter(std::chrono::milliseconds delay, Task task) {
    auto owned = std::make_unique<Task>(std::move(task));
    // A negative delay becomes 0, as the unsigned interval cannot hold it.
    const auto milliseconds = delay.count() < 0 ? 0u : static_cast<guint>(delay.count());
    g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, runOnce, owned.release(), deleteTask);
}

std::chrono::steady_clock::time_point GtkMainQueue::monotonicNow() const {
    return std::chrono::steady_clock::now();
}

}  // namespace kestrino::gtk
