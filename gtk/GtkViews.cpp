/*
 * Builds the load bar and the failure page out of GTK widgets. Each object holds its own reference
 * to its root widget, so the widget stays valid while the object lives, whether or not a window
 * shows it. The load bar also installs a style sheet for the display, and the failure page
 * forwards its button's click to the action from its spec.
 */
#include "gtk/GtkViews.h"

#include <algorithm>
#include <string>

#include "gtk/ToolkitCompat.h"

namespace kestrino::gtk {

namespace {

// The thin bar's height, and the failure view's title size, the room between its parts and the
// least room beside them.
constexpr int progressHeight = 2;
constexpr int failureTitleSize = 20;
constexpr int failureSpacing = 16;
// Split over both sides: 48 gives a margin of 24 at the start and 24 at the end.
constexpr int failureMargin = 48;

// A new widget starts with a floating reference. Sinking it makes that reference ours to adopt;
// otherwise the first container would claim it and our release would take away the container's.
GObjectPtr<GtkWidget> sink(GtkWidget* widget) {
    return GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(widget)));
}

// GTK's progress bar is thicker than a load indicator should be; this thins it to the requested
// height and lets it lie flat on the page.
void installProgressStyle(GtkWidget* widget, int height) {
    // The provider serves the whole display, so one installation is enough for later bars. The
    // height of the first call is the one that stays.
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    GObjectPtr<GtkCssProvider> provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    const std::string css =
        ".kestrino-load-progress, .kestrino-load-progress trough, "
        ".kestrino-load-progress progress { min-height: " +
        std::to_string(height) +
        "px; border-radius: 0; border: none; padding: 0; margin: 0; }"
        " .kestrino-load-progress trough { background: none; }";
    compat::loadStyleSheet(provider.get(), css);
    // The display keeps its own reference to the provider, so the local one may go when the
    // function ends.
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(widget),
                                               GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

GtkProgressIndicator::GtkProgressIndicator() : widget_(sink(gtk_progress_bar_new())) {
    gtk_widget_add_css_class(widget_.get(), "kestrino-load-progress");
    installProgressStyle(widget_.get(), progressHeight);
    gtk_widget_set_valign(widget_.get(), GTK_ALIGN_START);
    gtk_widget_set_hexpand(widget_.get(), TRUE);
    gtk_widget_set_size_request(widget_.get(), -1, progressHeight);
    // Pointer events pass through the bar to whatever lies beneath it.
    gtk_widget_set_can_target(widget_.get(), FALSE);
    gtk_widget_set_can_focus(widget_.get(), FALSE);
}

void GtkProgressIndicator::setValue(double value) {
    // Values outside the range are pinned to its ends: 1.2 shows as 1.0 and -0.1 as 0.0.
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget_.get()), std::clamp(value, 0.0, 1.0));
}

void GtkProgressIndicator::setHidden(bool hidden) {
    gtk_widget_set_visible(widget_.get(), !hidden);
}

GtkFailureView::GtkFailureView(const platform::FailureViewSpec& spec)
    : widget_(sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))), buttonAction_(spec.buttonAction) {
    // An opaque box in the window's background colour over the whole web view.
    gtk_widget_add_css_class(widget_.get(), "background");
    gtk_widget_set_hexpand(widget_.get(), TRUE);
    gtk_widget_set_vexpand(widget_.get(), TRUE);

    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, failureSpacing);
    gtk_widget_set_halign(stack, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(stack, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(stack, TRUE);
    gtk_widget_set_margin_start(stack, failureMargin / 2);
    gtk_widget_set_margin_end(stack, failureMargin / 2);

    GtkWidget* title = gtk_label_new(nullptr);
    // The escaping lets a title that contains an ampersand or angle bracket appear literally
    // instead of breaking the Pango markup.
    GCharPtr markup(g_markup_printf_escaped("<span size='%dpt' weight='medium'>%s</span>",
                                            failureTitleSize, spec.title.c_str()));
    gtk_label_set_markup(GTK_LABEL(title), markup.get());
    gtk_label_set_wrap(GTK_LABEL(title), TRUE);
    gtk_label_set_justify(GTK_LABEL(title), GTK_JUSTIFY_CENTER);

    GtkWidget* message = gtk_label_new(spec.message.c_str());
    gtk_label_set_wrap(GTK_LABEL(message), TRUE);
    gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
    gtk_label_set_xalign(GTK_LABEL(message), 0.5f);

    button_ = gtk_button_new_with_label(spec.buttonTitle.c_str());
    gtk_widget_set_halign(button_, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(button_, "pill");
    gtk_widget_add_css_class(button_, "suggested-action");
    // The handler receives a bare pointer to this object, which is why the destructor has to
    // disconnect it.
    g_signal_connect(button_, "clicked", G_CALLBACK(buttonClicked), this);

    gtk_box_append(GTK_BOX(stack), title);
    gtk_box_append(GTK_BOX(stack), message);
    gtk_box_append(GTK_BOX(stack), button_);
    gtk_box_append(GTK_BOX(widget_.get()), stack);
}

GtkFailureView::~GtkFailureView() {
    // A container may keep the widgets alive after this object, and a later click would then reach
    // freed memory. The button still exists here because widget_ is released only after this body.
    g_signal_handlers_disconnect_by_data(button_, this);
}

void GtkFailureView::buttonClicked(GtkButton*, gpointer self) {
    auto* view = static_cast<GtkFailureView*>(self);
    // Calling an empty std::function would throw, so a spec without an action gives a button that
    // does nothing.
    if (view->buttonAction_) {
        view->buttonAction_();
    }
}

void GtkFailureView::setHidden(bool hidden) {
    gtk_widget_set_visible(widget_.get(), !hidden);
}

}  // namespace kestrino::gtk
