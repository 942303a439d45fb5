/*
 * Declares the load bar and the failure page as views over GTK widgets, each owning a reference to
 * the root widget it hands out.
 */
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "gtk/GObjectPtr.h"
#include "platform/Views.h"

namespace kestrino::gtk {

class GtkProgressIndicator final : public platform::ProgressIndicator {
public:
    GtkProgressIndicator();
    // Borrowed: a caller that keeps the widget beyond this object needs its own reference.
    GtkWidget* widget() const { return widget_.get(); }

    void setValue(double value) override;
    void setHidden(bool hidden) override;

private:
    GObjectPtr<GtkWidget> widget_;
};

class GtkFailureView final : public platform::FailureView {
public:
    explicit GtkFailureView(const platform::FailureViewSpec& spec);
    ~GtkFailureView() override;
    GtkWidget* widget() const { return widget_.get(); }

    void setHidden(bool hidden) override;

private:
    // Static because GTK calls it as a plain C function; self carries the object.
    static void buttonClicked(GtkButton* button, gpointer self);

    GObjectPtr<GtkWidget> widget_;
    GtkWidget* button_ = nullptr;  // owned by widget_
    std::function<void()> buttonAction_;
};

}  // namespace kestrino::gtk
