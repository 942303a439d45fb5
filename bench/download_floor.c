/* The engine's floor for the download benchmark: one GTK 4 window holding one WebKitGTK 6.0 web
 * view, whose page is an attachment, saved the way Kestrino saves it and with nothing else: no
 * application object, no save dialog, no recent files. Not part of the application.
 *
 *     download_floor [--session=default|persistent] [--start=load|download] URL FINAL_PATH
 *
 * The view loads URL; the engine's default policy turns the attachment into a download. When the
 * engine asks for a destination the floor prints "decide" on stdout and waits for a line on
 * stdin (the benchmark's clock starts when it sends one, as Kestrino's starts at the save
 * dialog's Return). It then gives the engine a hidden temporary name next to FINAL_PATH, renames
 * it to FINAL_PATH when the engine reports the download finished, prints "done BYTES received-data
 * N estimated-progress M" (how many times the engine signalled each to the UI process) and exits.
 * Any failure prints "failed MESSAGE" and exits with status 1.
 *
 * --start=download asks the network session for a download of URL
 * (webkit_network_session_download_uri) instead of loading it into the view, as a link with a
 * download attribute does; the engine then never makes a page load of it.
 *
 * --session=persistent uses a network session with data and cache folders under
 * $XDG_DATA_HOME and $XDG_CACHE_HOME, as Kestrino does; the default is the engine's default
 * session. */
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct {
    GMainLoop* loop;
    WebKitDownload* download;
    char* final_path;
    char* temporary_path;
    gboolean failed;
    int status;
    guint64 received_signals;
    guint64 progress_notifications;
} Floor;

static void finish(Floor* floor, int status) {
    floor->status = status;
    g_main_loop_quit(floor->loop);
}

static gboolean answer_ready(gint fd, GIOCondition condition, gpointer data) {
    Floor* floor = data;
    char line[64];
    (void)condition;
    ssize_t n = read(fd, line, sizeof line);
    (void)n;
    char* folder = g_path_get_dirname(floor->final_path);
    char* uuid = g_uuid_string_random();
    char* name = g_strdup_printf(".floor-%s.download", uuid);
    floor->temporary_path = g_build_filename(folder, name, NULL);
    g_free(name);
    g_free(uuid);
    g_free(folder);
    webkit_download_set_destination(floor->download, floor->temporary_path);
    return G_SOURCE_REMOVE;
}

static gboolean decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
    Floor* floor = data;
    (void)download;
    (void)suggested;
    printf("decide\n");
    fflush(stdout);
    g_unix_fd_add(0, G_IO_IN | G_IO_HUP, answer_ready, floor);
    return TRUE;
}

static void download_failed(WebKitDownload* download, GError* error, gpointer data) {
    Floor* floor = data;
    (void)download;
    floor->failed = TRUE;
    printf("failed %s\n", error ? error->message : "?");
    fflush(stdout);
}

static void download_finished(WebKitDownload* download, gpointer data) {
    Floor* floor = data;
    if (floor->failed) {
        finish(floor, 1);
        return;
    }
    if (g_rename(floor->temporary_path, floor->final_path) != 0) {
        printf("failed rename: %s\n", g_strerror(errno));
        fflush(stdout);
        finish(floor, 1);
        return;
    }
    printf("done %" G_GUINT64_FORMAT " received-data %" G_GUINT64_FORMAT
           " estimated-progress %" G_GUINT64_FORMAT "\n",
           webkit_download_get_received_data_length(download), floor->received_signals,
           floor->progress_notifications);
    fflush(stdout);
    finish(floor, 0);
}

/* Counted, not acted on: how often the engine tells the UI process about progress. */
static void received_data(WebKitDownload* download, guint64 length, gpointer data) {
    Floor* floor = data;
    (void)download;
    (void)length;
    ++floor->received_signals;
}

static void progress_notified(GObject* download, GParamSpec* spec, gpointer data) {
    Floor* floor = data;
    (void)download;
    (void)spec;
    ++floor->progress_notifications;
}

static void download_started(WebKitNetworkSession* session, WebKitDownload* download,
                             gpointer data) {
    Floor* floor = data;
    (void)session;
    if (floor->download) {
        return;
    }
    floor->download = g_object_ref(download);
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), floor);
    g_signal_connect(download, "failed", G_CALLBACK(download_failed), floor);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished), floor);
    g_signal_connect(download, "received-data", G_CALLBACK(received_data), floor);
    g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(progress_notified), floor);
}

static gboolean quit_on_signal(gpointer data) {
    finish(data, 1);
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
    gboolean persistent = FALSE;
    gboolean direct = FALSE;
    int first = 1;
    for (; first < argc && g_str_has_prefix(argv[first], "--"); ++first) {
        if (g_str_has_prefix(argv[first], "--session=")) {
            persistent = strcmp(argv[first], "--session=persistent") == 0;
        } else if (g_str_has_prefix(argv[first], "--start=")) {
            direct = strcmp(argv[first], "--start=download") == 0;
        }
    }
    if (argc - first != 2) {
        fprintf(stderr,
                "usage: %s [--session=default|persistent] [--start=load|download] URL "
                "FINAL_PATH\n",
                argv[0]);
        return 2;
    }
    gtk_init();
    Floor floor = {.loop = g_main_loop_new(NULL, FALSE), .final_path = argv[first + 1]};

    WebKitNetworkSession* session = NULL;
    if (persistent) {
        char* data = g_build_filename(g_get_user_data_dir(), "download-floor", NULL);
        char* cache = g_build_filename(g_get_user_cache_dir(), "download-floor", NULL);
        session = webkit_network_session_new(data, cache);
        g_free(data);
        g_free(cache);
    } else {
        session = g_object_ref(webkit_network_session_get_default());
    }
    g_signal_connect(session, "download-started", G_CALLBACK(download_started), &floor);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view =
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings, NULL);
    g_object_unref(settings);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 800);
    gtk_window_set_child(GTK_WINDOW(window), view);
    gtk_window_present(GTK_WINDOW(window));
    g_unix_signal_add(SIGTERM, quit_on_signal, &floor);
    g_unix_signal_add(SIGINT, quit_on_signal, &floor);
    if (direct) {
        WebKitDownload* download = webkit_network_session_download_uri(session, argv[first]);
        /* Does nothing when the session's own signal came first. */
        download_started(session, download, &floor);
        g_object_unref(download);
    } else {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[first]);
    }
    g_main_loop_run(floor.loop);

    if (floor.download) {
        g_object_unref(floor.download);
    }
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(session);
    g_free(floor.temporary_path);
    g_main_loop_unref(floor.loop);
    return floor.status;
}
