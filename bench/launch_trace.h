/* The launch timeline of a benchmark build: one line on standard error per signal the process
 * sees on its way to the first page, "launch-trace EVENT MICROSECONDS" with the wall-clock time
 * since the epoch, so bench/startup.py can set it beside its own spawn time and the page's
 * reports. Emission hooks see every instance of a type, so nothing in the program itself is
 * touched. Compiled into engine_floor.c and, only with the CMake option KESTRINO_LAUNCH_TRACE,
 * into Kestrino's entry: a shipped build has none of it. */
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <stdio.h>

/* Renders of the surfaces reported; the first few carry the first frames with the page. */
#define LAUNCH_TRACE_RENDERS 40

static void launch_trace_mark(const char* event) {
    fprintf(stderr, "launch-trace %s %lld\n", event, (long long)g_get_real_time());
}

static gboolean launch_trace_named(GSignalInvocationHint* hint, guint count, const GValue* values,
                                   gpointer event) {
    (void)hint;
    (void)count;
    (void)values;
    launch_trace_mark((const char*)event);
    return TRUE;
}

static gboolean launch_trace_load(GSignalInvocationHint* hint, guint count, const GValue* values,
                                  gpointer data) {
    (void)hint;
    (void)data;
    static const char* const names[] = {"load-started", "load-redirected", "load-committed",
                                        "load-finished"};
    if (count >= 2) {
        const int event = g_value_get_enum(&values[1]);
        if (event >= 0 && event < 4) {
            launch_trace_mark(names[event]);
        }
    }
    return TRUE;
}

/* Only the first realize and map of a window: dialogs later are not part of the launch. */
static gboolean launch_trace_window(GSignalInvocationHint* hint, guint count, const GValue* values,
                                    gpointer event) {
    (void)hint;
    static int realized, mapped;
    if (count < 1 || !GTK_IS_WINDOW(g_value_get_object(&values[0]))) {
        return TRUE;
    }
    int* seen = g_str_equal((const char*)event, "window-realize") ? &realized : &mapped;
    if (!*seen) {
        *seen = 1;
        launch_trace_mark((const char*)event);
    }
    return TRUE;
}

static gboolean launch_trace_render(GSignalInvocationHint* hint, guint count, const GValue* values,
                                    gpointer data) {
    (void)hint;
    (void)count;
    (void)values;
    (void)data;
    static int renders;
    if (renders++ < LAUNCH_TRACE_RENDERS) {
        launch_trace_mark("render");
    }
    return TRUE;
}

/* The frame clock's layout and paint phases, the first few of each: where a first show spends its
 * frame before the surface renders. */
static gboolean launch_trace_phase(GSignalInvocationHint* hint, guint count, const GValue* values,
                                   gpointer event) {
    (void)hint;
    (void)count;
    (void)values;
    static int layouts, paints;
    int* seen = g_str_equal((const char*)event, "frame-layout") ? &layouts : &paints;
    if ((*seen)++ < LAUNCH_TRACE_RENDERS) {
        launch_trace_mark((const char*)event);
    }
    return TRUE;
}

/* Only the first time: the registration is the launch's, not a later one. */
static gboolean launch_trace_once(GSignalInvocationHint* hint, guint count, const GValue* values,
                                  gpointer event) {
    launch_trace_named(hint, count, values, event);
    return FALSE;
}

static void launch_trace_hook_detail(GType type, const char* signal, const char* detail,
                                     GSignalEmissionHook hook, const char* event) {
    gpointer klass = g_type_class_ref(type);
    const guint id = g_signal_lookup(signal, type);
    if (id != 0) {
        g_signal_add_emission_hook(id, detail ? g_quark_from_static_string(detail) : 0, hook,
                                   (gpointer)event, NULL);
    }
    g_type_class_unref(klass);
}

static void launch_trace_hook(GType type, const char* signal, GSignalEmissionHook hook,
                              const char* event) {
    launch_trace_hook_detail(type, signal, NULL, hook, event);
}

/* First thing in main. GTK need not be initialised: only types are touched. */
static void launch_trace_install(void) {
    launch_trace_mark("main");
    /* The X connection made: the start of GTK's initialisation (in Kestrino, after
     * GApplication's registration on the session bus). */
    launch_trace_hook(GDK_TYPE_DISPLAY_MANAGER, "display-opened", launch_trace_once,
                      "display-opened");
    /* Emission hooks of a run-first signal run after its class handler: for startup, once GTK's
     * and libadwaita's initialisation is done. */
    launch_trace_hook(G_TYPE_APPLICATION, "startup", launch_trace_named, "app-startup");
    launch_trace_hook(G_TYPE_APPLICATION, "activate", launch_trace_named, "app-activate");
    launch_trace_hook(WEBKIT_TYPE_WEB_CONTEXT, "initialize-web-process-extensions",
                      launch_trace_named, "web-process-spawn");
    launch_trace_hook(WEBKIT_TYPE_WEB_VIEW, "load-changed", launch_trace_load, NULL);
    launch_trace_hook(GTK_TYPE_WIDGET, "realize", launch_trace_window, "window-realize");
    launch_trace_hook(GTK_TYPE_WIDGET, "map", launch_trace_window, "window-map");
    launch_trace_hook(GDK_TYPE_SURFACE, "render", launch_trace_render, NULL);
    launch_trace_hook(GDK_TYPE_FRAME_CLOCK, "layout", launch_trace_phase, "frame-layout");
    launch_trace_hook(GDK_TYPE_FRAME_CLOCK, "paint", launch_trace_phase, "frame-paint");
}
