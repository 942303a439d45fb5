#include "gtk/RenderingConfiguration.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "desktop/RenderingFacts.h"
#include "gtk/ToolkitCompat.h"

namespace kestrino::gtk {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) {
        return std::nullopt;
    }
    return std::string(value);
}

// Read once, before configureToolkitRendering sets GSK_RENDERER itself: the machine does not
// change while the application runs, and every window and web view must draw the same way.
const desktop::RenderingFacts& machineFacts() {
    static const desktop::RenderingFacts facts = [] {
        desktop::RenderingFacts found = desktop::readRenderNodes("/");
        found.libglAlwaysSoftware = environment("LIBGL_ALWAYS_SOFTWARE");
        found.galliumDriver = environment("GALLIUM_DRIVER");
        found.gskRenderer = environment("GSK_RENDERER");
        return found;
    }();
    return facts;
}

bool softwareOnly() {
    static const bool value = [] {
        const bool software = desktop::rendersInSoftwareOnly(machineFacts());
        g_debug("Rendering: %s",
                !software ? "a GPU can draw: accelerated"
                : desktop::webViewCompositesThroughGl(machineFacts())
                    ? "software only, the GPU renderer the user chose: GL on llvmpipe"
                    : "software only: cairo, no GL composition");
        return software;
    }();
    return value;
}

// Drawing with cairo, GTK allocates image buffers the size of the web view for a frame and frees
// them after it (3.5 MB each at the default window size; with WebKitGTK 2.54's DMA-BUF renderer
// off, GTK 4.18 makes one for every frame the page sends). Freeing a mapped block that large
// raises glibc's dynamic mmap threshold above it, so the next ones come from the heap and stay
// there once freed: about 10 MB of the UI process's private memory for nothing between frames
// (glibc 2.41). A fixed threshold keeps them off the heap but maps and faults in every buffer
// afresh, 2 to 3 ms on every key typed (2.54.5). So the heap reuses its pages while frames come,
// and gives them back once the frames have stopped for a while.
constexpr gint64 trimAfterQuietMicroseconds = 2 * 1000 * 1000;
gint64 lastPaint = 0;
guint trimSource = 0;

gboolean trimIfQuiet(gpointer) {
    const gint64 quiet = g_get_monotonic_time() - lastPaint;
    if (quiet < trimAfterQuietMicroseconds) {
        trimSource =
            g_timeout_add(static_cast<guint>((trimAfterQuietMicroseconds - quiet) / 1000) + 1,
                          trimIfQuiet, nullptr);
        return G_SOURCE_REMOVE;
    }
    trimSource = 0;
    malloc_trim(0);
    return G_SOURCE_REMOVE;
}

// One timer at a time, re-armed at most once per quiet interval while frames come; none at all
// while nothing is drawn.
gboolean framePainted(GSignalInvocationHint*, guint, const GValue*, gpointer) {
    lastPaint = g_get_monotonic_time();
    if (trimSource == 0) {
        trimSource = g_timeout_add(static_cast<guint>(trimAfterQuietMicroseconds / 1000),
                                   trimIfQuiet, nullptr);
    }
    return TRUE;
}

void trimHeapWhenFramesStop() {
    // Every window's frame clock; only the type is touched, so GTK need not be initialised.
    gpointer frameClockClass = g_type_class_ref(GDK_TYPE_FRAME_CLOCK);
    g_signal_add_emission_hook(g_signal_lookup("after-paint", GDK_TYPE_FRAME_CLOCK), 0,
                               framePainted, nullptr, nullptr);
    g_type_class_unref(frameClockClass);
}

}  // namespace

void configureToolkitRendering() {
    if (!softwareOnly()) {
        return;
    }
    trimHeapWhenFramesStop();
    // WebKitGTK 2.54 sets up its DMA-BUF renderer even when the view never composites through GL
    // (configureWebViewRendering): more of Mesa's llvmpipe in the UI process before it asks for
    // the web process, about 35 ms of launch and 16 MB of private memory (2.54.5). Without that
    // renderer the page is painted in software into shared memory, which is what NEVER draws
    // anyway; the screen is the same.
    if (!desktop::webViewCompositesThroughGl(machineFacts())) {
        compat::disableUnusedDmabufRenderer();
    }
    // A renderer the user chose is theirs, GL included.
    if (g_getenv("GSK_RENDERER")) {
        return;
    }
    // Set before any thread starts, and kept: GSK reads it when the first window is realised.
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    // Even with cairo drawing every window, GDK still sets up GL on llvmpipe on the way to the
    // first frame (the engine asks it whether it could accelerate): launch time and memory for
    // nothing. Without GL the engine logs once that it runs unaccelerated.
    compat::disableGdkGl();
}

void configureWebViewRendering(WebKitSettings* settings) {
    if (!softwareOnly()) {
        return;
    }
    // NEVER, and requestVideoFrameCallback never fires (WebKitGTK 2.50, 2.54): see
    // webViewCompositesThroughGl.
    if (!desktop::webViewCompositesThroughGl(machineFacts())) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // An overlay scrollbar fades out over three seconds after every scroll of every pane, a frame
    // each 16 ms, and each frame has the whole view copied and composited again in software:
    // seconds of CPU after every load and every scroll. Classic scrollbars stay still. The engine
    // reads the setting when the view is made.
    if (GtkSettings* toolkit = gtk_settings_get_default()) {
        g_object_set(toolkit, "gtk-overlay-scrolling", FALSE, nullptr);
    }
}

}  // namespace kestrino::gtk
