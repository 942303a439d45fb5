/* The transfer floor under the engine for the download benchmark: one GET with libsoup 3 and
 * glib-networking's TLS (the HTTP and TLS stack WebKitGTK's network process uses), the body read
 * in blocks of a given size and written to a file. No engine, no IPC, no event loop of the
 * engine's. Not part of the application.
 *
 *     soup_floor [--block=BYTES] URL FILE
 *
 * It prints "done BYTES CIPHERSUITE" when the file is complete, "failed MESSAGE" otherwise.
 * WebKitGTK's network process reads a download's body in blocks of 8 KiB; curl's default is
 * 16 KiB for TLS records and a 100 KiB+ receive buffer, so the block size is what to vary. */
#include <gio/gio.h>
#include <libsoup/soup.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    gsize block = 8192;
    int first = 1;
    if (argc > 1 && g_str_has_prefix(argv[1], "--block=")) {
        block = (gsize)strtoull(argv[1] + strlen("--block="), NULL, 10);
        first = 2;
    }
    if (argc - first != 2 || block == 0) {
        fprintf(stderr, "usage: %s [--block=BYTES] URL FILE\n", argv[0]);
        return 2;
    }
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new("GET", argv[first]);
    GError* error = NULL;
    GInputStream* body = soup_session_send(session, message, NULL, &error);
    if (!body) {
        printf("failed %s\n", error->message);
        return 1;
    }
    if (soup_message_get_status(message) != SOUP_STATUS_OK) {
        printf("failed HTTP %u\n", soup_message_get_status(message));
        return 1;
    }
    FILE* out = fopen(argv[first + 1], "wb");
    if (!out) {
        printf("failed %s\n", g_strerror(errno));
        return 1;
    }
    char* buffer = g_malloc(block);
    guint64 total = 0;
    for (;;) {
        gssize n = g_input_stream_read(body, buffer, block, NULL, &error);
        if (n < 0) {
            printf("failed %s\n", error->message);
            return 1;
        }
        if (n == 0) {
            break;
        }
        if (fwrite(buffer, 1, (size_t)n, out) != (size_t)n) {
            printf("failed write: %s\n", g_strerror(errno));
            return 1;
        }
        total += (guint64)n;
    }
    if (fclose(out) != 0) {
        printf("failed close: %s\n", g_strerror(errno));
        return 1;
    }
    const char* cipher = soup_message_get_tls_ciphersuite_name(message);
    printf("done %" G_GUINT64_FORMAT " %s\n", total, cipher ? cipher : "?");
    fflush(stdout);
    g_free(buffer);
    g_object_unref(body);
    g_object_unref(message);
    g_object_unref(session);
    return 0;
}
