/* The engine's floor for the startup benchmark: one GTK 4 window holding one WebKitGTK 6.0 web
 * view and nothing else: no application object, no menus, no settings store. Whatever Kestrino
 * costs beyond this is its own. Not part of the application.
 *
 *     engine_floor [--acceleration=never|always] [--cache-model=document-viewer|web-browser]
 *                  [--cookies=FILE] [--setting=NAME=VALUE]... [--gtk-setting=NAME=VALUE]...
 *                  [--feature=IDENTIFIER=true|false]... [--under-page=COLOUR] [--trace-frames]
 *                  [--adw-window] [--header-bar] [--overlays] URL
 *
 * Without options the engine's defaults apply (acceleration ALWAYS, which --acceleration=always
 * also sets, for a command line that says it). --acceleration=never never composites through GL:
 * with GSK_RENDERER=cairo in the environment (which the benchmark sets) that is the cheapest
 * configuration on a machine without a GPU. --setting sets a boolean, integer or enumeration
 * property of the view's WebKitSettings and --gtk-setting one of GtkSettings, so the benchmark can
 * measure what each one saves; --feature turns one of the engine's features (the identifiers of
 * webkit_settings_get_all_features) on or off the same way. --cookies keeps the default session's
 * cookies in an SQLite file (relative: under the XDG data folder), as Kestrino keeps its own.
 * --under-page paints the view's background in a colour (gdk_rgba_parse's syntax) before the page
 * does, as Kestrino paints it in the window's.
 *
 * Built with -DENGINE_FLOOR_ADWAITA and libadwaita (engine_floor_adw, a binary of its own so that
 * the plain floor links no more than GTK and the engine), three more options put Kestrino's
 * window around the view one part at a time: --adw-window a libadwaita window (adw_init and its
 * style manager), --header-bar a flat header bar with a menu button above the view in a toolbar
 * view, --overlays the view in an overlay with a load bar, a failure panel and a notice, all
 * hidden, below a hidden search bar.
 * Standard error carries the launch timeline of launch_trace.h. */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#ifdef ENGINE_FLOOR_ADWAITA
#include <adwaita.h>
#endif

#include <stdlib.h>
#include <string.h>

#include "launch_trace.h"

/* --trace-frames: when the window sees a key, and the frame clock's paint phases, on standard error
 * as "frame-trace EVENT MICROSECONDS" (wall clock, as launch_trace.h), for the interaction
 * benchmark's timeline of a key on its way to the screen. */
static gboolean trace_key(GtkEventControllerKey* controller, guint keyval, guint keycode,
                          GdkModifierType state, gpointer data) {
    (void)controller;
    (void)keyval;
    (void)keycode;
    (void)state;
    (void)data;
    fprintf(stderr, "frame-trace key %lld\n", (long long)g_get_real_time());
    return FALSE;
}

static void trace_phase(GdkFrameClock* clock, gpointer event) {
    (void)clock;
    fprintf(stderr, "frame-trace %s %lld\n", (const char*)event, (long long)g_get_real_time());
}

/* Emission hooks run before every handler: the start of the paint phase and of the window's
 * render, where the handlers connected below mark their ends. */
static gboolean trace_start(GSignalInvocationHint* hint, guint count, const GValue* values,
                            gpointer event) {
    (void)hint;
    (void)count;
    (void)values;
    fprintf(stderr, "frame-trace %s %lld\n", (const char*)event, (long long)g_get_real_time());
    return TRUE;
}

static void trace_frames_on_realize(GtkWidget* window, gpointer data) {
    (void)data;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    g_signal_connect(clock, "before-paint", G_CALLBACK(trace_phase), "before-paint");
    g_signal_connect(clock, "layout", G_CALLBACK(trace_phase), "layout");
    g_signal_connect(clock, "paint", G_CALLBACK(trace_phase), "paint");
    g_signal_connect(clock, "after-paint", G_CALLBACK(trace_phase), "after-paint");
}

static void quit_on_destroy(GtkWidget* window, gpointer loop) {
    (void)window;
    g_main_loop_quit(loop);
}

static gboolean quit_on_signal(gpointer loop) {
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
}

/* "name=value" for a boolean, integer or enumeration property of object. */
static gboolean set_property(GObject* object, const char* assignment) {
    gchar** parts = g_strsplit(assignment, "=", 2);
    gboolean done = FALSE;
    GParamSpec* spec = parts[0] && parts[1]
                           ? g_object_class_find_property(G_OBJECT_GET_CLASS(object), parts[0])
                           : NULL;
    if (spec) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, spec->value_type);
        if (spec->value_type == G_TYPE_BOOLEAN) {
            g_value_set_boolean(&value,
                                strcmp(parts[1], "true") == 0 || strcmp(parts[1], "1") == 0);
            done = TRUE;
        } else if (spec->value_type == G_TYPE_INT || spec->value_type == G_TYPE_UINT) {
            if (spec->value_type == G_TYPE_INT) {
                g_value_set_int(&value, atoi(parts[1]));
            } else {
                g_value_set_uint(&value, (guint)strtoul(parts[1], NULL, 10));
            }
            done = TRUE;
        } else if (G_TYPE_IS_ENUM(spec->value_type)) {
            GEnumClass* enums = g_type_class_ref(spec->value_type);
            GEnumValue* found = g_enum_get_value_by_nick(enums, parts[1]);
            if (found) {
                g_value_set_enum(&value, found->value);
                done = TRUE;
            }
            g_type_class_unref(enums);
        }
        if (done) {
            g_object_set_property(object, parts[0], &value);
        }
        g_value_unset(&value);
    }
    if (!done) {
        g_printerr("engine_floor: cannot set %s\n", assignment);
    }
    g_strfreev(parts);
    return done;
}

/* "identifier=true|false" for one of the engine's features. */
static gboolean set_feature(WebKitSettings* settings, const char* assignment) {
    gchar** parts = g_strsplit(assignment, "=", 2);
    gboolean done = FALSE;
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; parts[0] && parts[1] && i < webkit_feature_list_get_length(features); i++) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (strcmp(webkit_feature_get_identifier(feature), parts[0]) == 0) {
            webkit_settings_set_feature_enabled(
                settings, feature, strcmp(parts[1], "true") == 0 || strcmp(parts[1], "1") == 0);
            done = TRUE;
        }
    }
    webkit_feature_list_unref(features);
    if (!done) {
        g_printerr("engine_floor: no feature %s\n", assignment);
    }
    g_strfreev(parts);
    return done;
}

int main(int argc, char** argv) {
    launch_trace_install();
    const char* url = NULL;
    gboolean never = FALSE;
    gboolean trace_frames = FALSE;
    const char* cache_model = NULL;
    const char* cookies = NULL;
    const char* under_page = NULL;
    gboolean adw_window = FALSE;
    gboolean header_bar = FALSE;
    gboolean overlays = FALSE;
    GPtrArray* settings_to_set = g_ptr_array_new();
    GPtrArray* gtk_settings_to_set = g_ptr_array_new();
    GPtrArray* features_to_set = g_ptr_array_new();
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--acceleration=never") == 0) {
            never = TRUE;
        } else if (strcmp(argv[i], "--acceleration=always") == 0) {
            never = FALSE;
        } else if (strcmp(argv[i], "--trace-frames") == 0) {
            trace_frames = TRUE;
        } else if (g_str_has_prefix(argv[i], "--cache-model=")) {
            cache_model = argv[i] + strlen("--cache-model=");
        } else if (g_str_has_prefix(argv[i], "--cookies=")) {
            cookies = argv[i] + strlen("--cookies=");
        } else if (g_str_has_prefix(argv[i], "--under-page=")) {
            under_page = argv[i] + strlen("--under-page=");
#ifdef ENGINE_FLOOR_ADWAITA
        } else if (strcmp(argv[i], "--adw-window") == 0) {
            adw_window = TRUE;
        } else if (strcmp(argv[i], "--header-bar") == 0) {
            header_bar = TRUE;
        } else if (strcmp(argv[i], "--overlays") == 0) {
            overlays = TRUE;
#endif
        } else if (g_str_has_prefix(argv[i], "--setting=")) {
            g_ptr_array_add(settings_to_set, argv[i] + strlen("--setting="));
        } else if (g_str_has_prefix(argv[i], "--gtk-setting=")) {
            g_ptr_array_add(gtk_settings_to_set, argv[i] + strlen("--gtk-setting="));
        } else if (g_str_has_prefix(argv[i], "--feature=")) {
            g_ptr_array_add(features_to_set, argv[i] + strlen("--feature="));
        } else if (argv[i][0] != '-' && !url) {
            url = argv[i];
        } else {
            url = NULL;
            break;
        }
    }
    if (!url || (header_bar && !adw_window)) {
        g_printerr(
            "usage: %s [--acceleration=never|always] [--cache-model=MODEL] [--cookies=FILE] "
            "[--setting=NAME=VALUE]... [--gtk-setting=NAME=VALUE]... [--feature=ID=BOOL]... "
            "[--under-page=COLOUR] [--trace-frames] [--adw-window [--header-bar]] [--overlays] "
            "URL\n",
            argv[0]);
        return 2;
    }

    gtk_init();
#ifdef ENGINE_FLOOR_ADWAITA
    if (adw_window) {
        adw_init();
    }
#endif
    for (guint i = 0; i < gtk_settings_to_set->len; i++) {
        if (!set_property(G_OBJECT(gtk_settings_get_default()), gtk_settings_to_set->pdata[i])) {
            return 2;
        }
    }
    if (cache_model) {
        WebKitCacheModel model;
        if (strcmp(cache_model, "document-viewer") == 0) {
            model = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
        } else if (strcmp(cache_model, "web-browser") == 0) {
            model = WEBKIT_CACHE_MODEL_WEB_BROWSER;
        } else {
            g_printerr("engine_floor: unknown cache model %s\n", cache_model);
            return 2;
        }
        webkit_web_context_set_cache_model(webkit_web_context_get_default(), model);
    }

    if (cookies) {
        gchar* path = g_path_is_absolute(cookies)
                          ? g_strdup(cookies)
                          : g_build_filename(g_get_user_data_dir(), cookies, NULL);
        gchar* folder = g_path_get_dirname(path);
        g_mkdir_with_parents(folder, 0700);
        webkit_cookie_manager_set_persistent_storage(
            webkit_network_session_get_cookie_manager(webkit_network_session_get_default()), path,
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(folder);
        g_free(path);
    }

    WebKitSettings* settings = webkit_settings_new();
    if (never) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    for (guint i = 0; i < settings_to_set->len; i++) {
        if (!set_property(G_OBJECT(settings), settings_to_set->pdata[i])) {
            return 2;
        }
    }
    for (guint i = 0; i < features_to_set->len; i++) {
        if (!set_feature(settings, features_to_set->pdata[i])) {
            return 2;
        }
    }
    GtkWidget* view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, NULL);
    g_object_unref(settings);
    if (under_page) {
        GdkRGBA colour;
        if (!gdk_rgba_parse(&colour, under_page)) {
            g_printerr("engine_floor: no colour %s\n", under_page);
            return 2;
        }
        webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &colour);
    }

    GtkWidget* content = view;
    if (overlays) {
        GtkWidget* overlay = gtk_overlay_new();
        gtk_widget_set_vexpand(overlay, TRUE);
        gtk_overlay_set_child(GTK_OVERLAY(overlay), view);
        GtkWidget* hidden[] = {gtk_progress_bar_new(), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0),
                               gtk_label_new("notice")};
        gtk_widget_set_valign(hidden[0], GTK_ALIGN_START);
        gtk_widget_add_css_class(hidden[1], "background");
        gtk_widget_add_css_class(hidden[2], "osd");
        for (gsize i = 0; i < G_N_ELEMENTS(hidden); i++) {
            gtk_widget_set_visible(hidden[i], FALSE);
            gtk_overlay_add_overlay(GTK_OVERLAY(overlay), hidden[i]);
        }
        GtkWidget* search = gtk_search_bar_new();
        gtk_search_bar_set_child(GTK_SEARCH_BAR(search), gtk_search_entry_new());
        content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(content), search);
        gtk_box_append(GTK_BOX(content), overlay);
    }

    GMainLoop* loop = g_main_loop_new(NULL, FALSE);
    g_unix_signal_add(SIGTERM, quit_on_signal, loop);
    GtkWidget* window = NULL;
#ifdef ENGINE_FLOOR_ADWAITA
    if (adw_window) {
        window = adw_window_new();
        GtkWidget* inside = content;
        if (header_bar) {
            GtkWidget* bar = adw_header_bar_new();
            GMenu* menu = g_menu_new();
            g_menu_append(menu, "Quit", "app.quit");
            GtkWidget* button = gtk_menu_button_new();
            gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "open-menu-symbolic");
            gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(menu));
            g_object_unref(menu);
            adw_header_bar_pack_end(ADW_HEADER_BAR(bar), button);
#if ADW_CHECK_VERSION(1, 4, 0)
            inside = adw_toolbar_view_new();
            adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(inside), bar);
            adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(inside), content);
            adw_toolbar_view_set_top_bar_style(ADW_TOOLBAR_VIEW(inside), ADW_TOOLBAR_FLAT);
#else
            /* libadwaita before 1.4 has no toolbar view: Kestrino stacks the two in a box. */
            gtk_widget_add_css_class(bar, "flat");
            gtk_widget_set_vexpand(content, TRUE);
            inside = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_box_append(GTK_BOX(inside), bar);
            gtk_box_append(GTK_BOX(inside), content);
#endif
        }
        adw_window_set_content(ADW_WINDOW(window), inside);
    }
#endif
    if (!window) {
        window = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(window), content);
    }
    gtk_window_set_title(GTK_WINDOW(window), "Engine floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(quit_on_destroy), loop);
    if (trace_frames) {
        GtkEventController* keys = gtk_event_controller_key_new();
        gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
        g_signal_connect(keys, "key-pressed", G_CALLBACK(trace_key), NULL);
        gtk_widget_add_controller(window, keys);
        g_signal_connect(window, "realize", G_CALLBACK(trace_frames_on_realize), NULL);
        launch_trace_hook(GDK_TYPE_FRAME_CLOCK, "paint", trace_start, "paint-start");
        launch_trace_hook(GDK_TYPE_SURFACE, "render", trace_start, "render-start");
    }
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_window_present(GTK_WINDOW(window));
    if (adw_window || overlays) {
        /* As Kestrino does: not the header bar's button or the search bar's entry. */
        gtk_window_set_focus(GTK_WINDOW(window), view);
    }

    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_ptr_array_free(settings_to_set, TRUE);
    g_ptr_array_free(gtk_settings_to_set, TRUE);
    g_ptr_array_free(features_to_set, TRUE);
    return 0;
}
