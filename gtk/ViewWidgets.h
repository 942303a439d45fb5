#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>

namespace kestrino::gtk {

// The widget of each view the toolkit made, found again from the interface the controller hands
// back: a window lays out its content with these instead of casting across the boundary.
class ViewWidgets {
public:
    // The widget is known for as long as the view lives; the view owns it.
    template <typename Interface, typename View>
    void add(const std::shared_ptr<View>& view, GtkWidget* widget) {
        for (auto entry = entries_.begin(); entry != entries_.end();) {
            entry = entry->second.view.expired() ? entries_.erase(entry) : std::next(entry);
        }
        entries_[static_cast<const Interface*>(view.get())] = Entry{view, widget};
    }

    // The widget of a view made by the toolkit; null for any other.
    template <typename Interface>
    GtkWidget* widget(const Interface& view) const {
        const auto entry = entries_.find(&view);
        return entry != entries_.end() && !entry->second.view.expired() ? entry->second.widget
                                                                        : nullptr;
    }

private:
    struct Entry {
        std::weak_ptr<const void> view;
        GtkWidget* widget;  // owned by the view
    };
    std::map<const void*, Entry> entries_;
};

}  // namespace kestrino::gtk
