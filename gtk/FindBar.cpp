#include "gtk/FindBar.h"

#include <climits>

#include "gtk/GtkTexts.h"

namespace kestrino::gtk {

namespace {

constexpr guint32 findOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// A search moves the document's selection onto the match, and a frame of another site sees its
// own part of that selection: searching on every keystroke would hand it each typed prefix, a
// letter at a time. The text is searched once typing pauses this long, and at once on Return
// (or a key or button that moves to a match), so a frame sees at most the words the user paused
// on. Long enough for the gap between the keys of a word, short enough to feel like live search.
constexpr guint searchPauseMilliseconds = 500;

// The find in page runs in the page's frames; where the focus was, the page keeps its own
// selection no longer. Kept in a script world of the find bar's own, out of the page's reach.
constexpr const char* findWorld = "kestrino-find";
// Before the first search: which element has the focus, and where the caret and selection are
// in it (a text field) or in the document.
constexpr const char* keepSelectionScript =
    "(() => { const focused = document.activeElement; const s = getSelection(); "
    "globalThis.kestrinoFindKept = { focused, field: focused && typeof "
    "focused.setSelectionRange === 'function' && focused.selectionStart !== null ? "
    "[focused.selectionStart, focused.selectionEnd, focused.selectionDirection] : null, "
    "ranges: Array.from({ length: s.rangeCount }, (_, i) => s.getRangeAt(i).cloneRange()) }; "
    "})()";
// After the bar closes: the field that had the focus gets it back if nothing else took it, and
// its caret and selection, so typing reaches it again where it left off; the search left the
// document's selection on the last match, and a text field's own selection at its start
// (WebKitGTK 2.50). A field that kept the document's focus is focused again all the same: on
// WebKitGTK 2.54.5 it otherwise got the keys but no text. There, what the first script kept was
// seen gone when this one ran (why is not known): the focused field then gets its caret at its
// end.
constexpr const char* restoreSelectionScript =
    "(() => { const kept = globalThis.kestrinoFindKept; delete globalThis.kestrinoFindKept; "
    "const focused = document.activeElement; "
    "const target = kept && kept.focused && kept.focused.isConnected ? kept.focused : focused; "
    "if (!target || target === document.body) return; "
    "if (focused !== target && focused && focused !== document.body) return; "
    "if (focused === target) target.blur(); target.focus({ preventScroll: true }); "
    "if (kept && kept.field && kept.focused === target) { target.setSelectionRange(...kept.field); "
    "return; } "
    "if (!kept && typeof target.setSelectionRange === 'function' && "
    "target.selectionStart !== null) { target.setSelectionRange(target.value.length, "
    "target.value.length); return; } "
    "if (kept && target.isContentEditable) { const s = getSelection(); s.removeAllRanges(); "
    "kept.ranges.forEach((range) => s.addRange(range)); } })()";

void runInFindWorld(WebKitWebView* view, const char* script) {
    webkit_web_view_evaluate_javascript(view, script, -1, findWorld, nullptr, nullptr, nullptr,
                                        nullptr);
}

enum class Command { open, next, previous };

struct ShortcutTarget {
    FindBar* bar;
    Command command;
};

GtkWidget* iconButton(const char* icon, const char* name) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon);
    gtk_widget_set_tooltip_text(button, name);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
    return button;
}

}  // namespace

FindBar::FindBar(GtkWindow* window, WebKitWebView* view)
    : window_(window),
      view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      bar_(GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_search_bar_new())))) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    entry_ = gtk_search_entry_new();
    gtk_widget_set_size_request(entry_, 280, -1);
    g_object_set(entry_, "placeholder-text", texts::findInPage, nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   texts::findInPage, -1);
    // The pause before a search is the bar's own (searchPauseMilliseconds), so that Return can
    // cut it short.
    gtk_search_entry_set_search_delay(GTK_SEARCH_ENTRY(entry_), 0);
    count_ = gtk_label_new(nullptr);
    gtk_widget_add_css_class(count_, "dim-label");
    gtk_label_set_width_chars(GTK_LABEL(count_), 10);
    GtkWidget* previousButton = iconButton("go-up-symbolic", texts::previousMatch);
    GtkWidget* nextButton = iconButton("go-down-symbolic", texts::nextMatch);
    // The search bar's own close button is named after its icon on the accessibility bus
    // ("GtkImage", GTK 4.8); this one has a name.
    GtkWidget* closeButton = iconButton("window-close-symbolic", texts::closeFindBar);
    gtk_widget_add_css_class(closeButton, "flat");
    gtk_box_append(GTK_BOX(row), entry_);
    gtk_box_append(GTK_BOX(row), count_);
    gtk_box_append(GTK_BOX(row), previousButton);
    gtk_box_append(GTK_BOX(row), nextButton);
    gtk_box_append(GTK_BOX(row), closeButton);
    gtk_search_bar_set_child(GTK_SEARCH_BAR(bar_.get()), row);
    gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_.get()), GTK_EDITABLE(entry_));
    gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_.get()), FALSE);

    g_signal_connect(entry_, "search-changed", G_CALLBACK(textChanged), this);
    g_signal_connect_swapped(entry_, "activate", G_CALLBACK(+[](FindBar* self) { self->next(); }),
                             this);
    g_signal_connect_swapped(entry_, "next-match", G_CALLBACK(+[](FindBar* self) { self->next(); }),
                             this);
    g_signal_connect_swapped(entry_, "previous-match",
                             G_CALLBACK(+[](FindBar* self) { self->previous(); }), this);
    g_signal_connect_swapped(entry_, "stop-search",
                             G_CALLBACK(+[](FindBar* self) { self->close(); }), this);
    g_signal_connect_swapped(nextButton, "clicked",
                             G_CALLBACK(+[](FindBar* self) { self->next(); }), this);
    g_signal_connect_swapped(previousButton, "clicked",
                             G_CALLBACK(+[](FindBar* self) { self->previous(); }), this);
    g_signal_connect_swapped(closeButton, "clicked",
                             G_CALLBACK(+[](FindBar* self) { self->close(); }), this);
    g_signal_connect(bar_.get(), "notify::search-mode-enabled", G_CALLBACK(modeChanged), this);
    // Only counted-matches gives the number of matches: found-text's count is 1 after a move to
    // the next or previous match (WebKitGTK 2.50).
    g_signal_connect(finder_, "counted-matches", G_CALLBACK(countedMatches), this);
    g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(failedToFind), this);

    // Shift+Return in the entry goes back; the window's keys work wherever the focus is.
    GtkEventController* entryKeys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(entryKeys),
        gtk_shortcut_new(
            gtk_shortcut_trigger_parse_string("<Shift>Return|<Shift>KP_Enter"),
            gtk_callback_action_new(
                &FindBar::shortcut, new ShortcutTarget{this, Command::previous},
                +[](gpointer target) { delete static_cast<ShortcutTarget*>(target); })));
    gtk_widget_add_controller(entry_, entryKeys);

    GtkEventController* windowKeys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(windowKeys),
                                      GTK_SHORTCUT_SCOPE_GLOBAL);
    // Before the page: the engine would otherwise take these keys for itself.
    gtk_event_controller_set_propagation_phase(windowKeys, GTK_PHASE_CAPTURE);
    for (const auto& [trigger, command] :
         {std::pair{"<Control>f", Command::open}, std::pair{"<Control>g", Command::next},
          std::pair{"<Control><Shift>g", Command::previous}}) {
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(windowKeys),
            gtk_shortcut_new(
                gtk_shortcut_trigger_parse_string(trigger),
                gtk_callback_action_new(
                    &FindBar::shortcut, new ShortcutTarget{this, command},
                    +[](gpointer target) { delete static_cast<ShortcutTarget*>(target); })));
    }
    gtk_widget_add_controller(GTK_WIDGET(window_), windowKeys);
    windowKeys_ = windowKeys;
}

FindBar::~FindBar() {
    cancelPendingSearch();
    gtk_widget_remove_controller(GTK_WIDGET(window_), windowKeys_);
    g_signal_handlers_disconnect_by_data(finder_, this);
    g_signal_handlers_disconnect_by_data(bar_.get(), this);
    g_signal_handlers_disconnect_by_data(entry_, this);
}

gboolean FindBar::shortcut(GtkWidget*, GVariant*, gpointer data) {
    auto* target = static_cast<ShortcutTarget*>(data);
    FindBar* self = target->bar;
    switch (target->command) {
        case Command::open:
            self->open();
            return TRUE;
        case Command::next:
        case Command::previous:
            // Without the bar, the keys are the page's.
            if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_.get()))) {
                return FALSE;
            }
            if (target->command == Command::next) {
                self->next();
            } else {
                self->previous();
            }
            return TRUE;
    }
    return FALSE;
}

void FindBar::open() {
    if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_.get()))) {
        runInFindWorld(view_, keepSelectionScript);
    }
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), TRUE);
    gtk_widget_grab_focus(entry_);
    gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::close() {
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), FALSE);
}

void FindBar::modeChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<FindBar*>(data);
    if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_.get()))) {
        return;
    }
    // Closed by Escape, by its close button or by the window: the highlights go and the
    // keyboard returns to the page, to the field that had it.
    self->cancelPendingSearch();
    webkit_find_controller_search_finish(self->finder_);
    self->searched_.clear();
    gtk_label_set_text(GTK_LABEL(self->count_), "");
    gtk_widget_grab_focus(GTK_WIDGET(self->view_));
    runInFindWorld(self->view_, restoreSelectionScript);
}

void FindBar::textChanged(GtkSearchEntry*, gpointer data) {
    auto* self = static_cast<FindBar*>(data);
    self->cancelPendingSearch();
    self->pendingSearch_ = g_timeout_add(searchPauseMilliseconds, &FindBar::pauseEnded, self);
}

gboolean FindBar::pauseEnded(gpointer data) {
    auto* self = static_cast<FindBar*>(data);
    self->pendingSearch_ = 0;
    self->searchTyped();
    return G_SOURCE_REMOVE;
}

void FindBar::cancelPendingSearch() {
    if (pendingSearch_ != 0) {
        g_source_remove(pendingSearch_);
        pendingSearch_ = 0;
    }
}

bool FindBar::searchTyped() {
    cancelPendingSearch();
    const char* typed = gtk_editable_get_text(GTK_EDITABLE(entry_));
    const std::string text = typed ? typed : "";
    if (text == searched_) {
        return false;
    }
    searched_ = text;
    if (searched_.empty()) {
        webkit_find_controller_search_finish(finder_);
        gtk_label_set_text(GTK_LABEL(count_), "");
        return true;
    }
    webkit_find_controller_search(finder_, searched_.c_str(), findOptions, G_MAXUINT);
    webkit_find_controller_count_matches(finder_, searched_.c_str(), findOptions, G_MAXUINT);
    return true;
}

void FindBar::next() {
    // Text not searched yet is searched now; its first match is the next one.
    if (!searchTyped() && !searched_.empty()) {
        webkit_find_controller_search_next(finder_);
        webkit_find_controller_count_matches(finder_, searched_.c_str(), findOptions, G_MAXUINT);
    }
}

void FindBar::previous() {
    if (!searchTyped() && !searched_.empty()) {
        webkit_find_controller_search_previous(finder_);
        webkit_find_controller_count_matches(finder_, searched_.c_str(), findOptions, G_MAXUINT);
    }
}

void FindBar::countedMatches(WebKitFindController*, guint count, gpointer data) {
    static_cast<FindBar*>(data)->showCount(count);
}

void FindBar::failedToFind(WebKitFindController*, gpointer data) {
    static_cast<FindBar*>(data)->showCount(0);
}

void FindBar::showCount(guint count) {
    if (searched_.empty()) {
        return;
    }
    const std::string text = texts::matchCount(count);
    gtk_label_set_text(GTK_LABEL(count_), text.c_str());
}

}  // namespace kestrino::gtk
