/* The interaction benchmark's eye and hands on the X server (bench/interaction.py).
 *
 *     screen_probe locate
 *         "X Y WIDTH HEIGHT WINDOW" of the largest mapped top-level window (no window manager:
 *         the children of the root window are the programs' own windows).
 *     screen_probe keys X Y W H CLICK_X CLICK_Y COUNT SEED
 *         clicks at CLICK (to focus a text field), then sends COUNT letter keys through XTest,
 *         the extension xdotool sends its keys through. For each key: "key N MS SENT_US SHOWN_US",
 *         MS from the key's release being flushed to the X server to the first screen update
 *         whose pixels in the rectangle X Y W H differ from before the key; or "key N timeout".
 *     screen_probe wheel X Y W H POINTER_X POINTER_Y COUNT INTERVAL_MS BURST
 *         COUNT wheel clicks at the pointer, one every INTERVAL_MS, BURST up then BURST down and
 *         so on; "event MS" for each click sent and "update MS" for each screen update that
 *         changed the rectangle, in milliseconds from the stream's start.
 *     screen_probe snap X Y W H
 *         "checksum C" of the rectangle.
 *     screen_probe save X Y W H FILE
 *         the rectangle's pixels into FILE.
 *     screen_probe until X Y W H FILE MAX_PERMILLE TIMEOUT_MS
 *         "ready", then "matched US PERMILLE" once a screen update leaves at most MAX_PERMILLE
 *         thousandths of the rectangle's pixels different from FILE's (0: none at all; US: when
 *         the probe received that update's damage event), or "timeout PERMILLE".
 *
 * A screen update is what the X server's DAMAGE extension reports on the root window (which
 * covers every window drawn into it) and a read-back of the rectangle confirms: the time is when
 * the probe received the damage event, read from the X server's image, not from any page's clock.
 * The probe blocks on the X connection between events, so it takes no core from the contenders.
 * All times are CLOCK_REALTIME, so they line up with the pages' Date.now() and the launch trace.
 * Not part of the application. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* dpy;
static Window root;
static Damage damage;
static int damage_event;

static int64_t now_us(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static void sleep_us(int64_t us) {
    if (us <= 0) {
        return;
    }
    struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
    nanosleep(&ts, NULL);
}

typedef struct {
    int x, y, w, h;
} Rect;

/* The rectangle's pixels, freshly allocated (w * h words). */
static uint32_t* grab(Rect r) {
    XImage* image =
        XGetImage(dpy, root, r.x, r.y, (unsigned)r.w, (unsigned)r.h, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "screen_probe: XGetImage failed\n");
        exit(1);
    }
    if (image->bits_per_pixel != 32) {
        fprintf(stderr, "screen_probe: %d bits per pixel; a 24-bit screen expected\n",
                image->bits_per_pixel);
        exit(1);
    }
    uint32_t* pixels = malloc(sizeof(uint32_t) * (size_t)r.w * (size_t)r.h);
    for (int row = 0; row < r.h; row++) {
        memcpy(pixels + (size_t)row * (size_t)r.w,
               image->data + (size_t)row * image->bytes_per_line, sizeof(uint32_t) * (size_t)r.w);
    }
    XDestroyImage(image);
    return pixels;
}

static int same(const uint32_t* a, const uint32_t* b, Rect r) {
    return memcmp(a, b, sizeof(uint32_t) * (size_t)r.w * (size_t)r.h) == 0;
}

/* Waits until the deadline (microseconds, realtime) for damage; returns the time the first damage
 * event was received, or 0. Damage so far is subtracted, so the next drawing reports again. */
static int64_t wait_damage(int64_t deadline) {
    for (;;) {
        int64_t got = 0;
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == damage_event + XDamageNotify && !got) {
                got = now_us();
            }
        }
        if (got) {
            XDamageSubtract(dpy, damage, None, None);
            XFlush(dpy);
            return got;
        }
        int64_t left = deadline - now_us();
        if (left <= 0) {
            return 0;
        }
        struct pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, (int)((left + 999) / 1000));
    }
}

/* Until no damage has come for quiet_ms, or at most limit_ms. */
static void settle(int quiet_ms, int limit_ms) {
    int64_t end = now_us() + (int64_t)limit_ms * 1000;
    while (now_us() < end) {
        int64_t quiet_end = now_us() + (int64_t)quiet_ms * 1000;
        if (!wait_damage(quiet_end < end ? quiet_end : end)) {
            return;
        }
    }
}

static void open_display(void) {
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "screen_probe: cannot open the display\n");
        exit(1);
    }
    root = DefaultRootWindow(dpy);
    int error_base, major, minor, event_base;
    if (!XDamageQueryExtension(dpy, &damage_event, &error_base) ||
        !XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "screen_probe: the X server lacks DAMAGE or XTEST\n");
        exit(1);
    }
    damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
    XDamageSubtract(dpy, damage, None, None);
    XSync(dpy, False);
}

static Rect rect_args(char** argv) {
    Rect r = {atoi(argv[0]), atoi(argv[1]), atoi(argv[2]), atoi(argv[3])};
    if (r.w <= 0 || r.h <= 0) {
        fprintf(stderr, "screen_probe: empty rectangle\n");
        exit(2);
    }
    return r;
}

static int locate(void) {
    Window root_back, parent, *children = NULL;
    unsigned count = 0;
    XQueryTree(dpy, root, &root_back, &parent, &children, &count);
    long best_area = 0;
    XWindowAttributes best = {0};
    Window best_window = 0;
    for (unsigned i = 0; i < count; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
            (long)a.width * a.height > best_area && a.class == InputOutput) {
            best_area = (long)a.width * a.height;
            best = a;
            best_window = children[i];
        }
    }
    if (children) {
        XFree(children);
    }
    if (!best_window) {
        return 1;
    }
    printf("%d %d %d %d %lu\n", best.x, best.y, best.width, best.height, best_window);
    return 0;
}

static void click(int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

static int keys(Rect r, int click_x, int click_y, int count, unsigned seed) {
    srand(seed);
    click(click_x, click_y);
    settle(300, 3000);
    for (int i = 0; i < count; i++) {
        const KeyCode code = XKeysymToKeycode(dpy, XK_a + (KeySym)(i % 26));
        uint32_t* before = grab(r);
        /* A random phase against every program's frame clock. */
        sleep_us(rand() % 17000);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XFlush(dpy);
        const int64_t sent = now_us();
        const int64_t deadline = sent + 2000000;
        int64_t shown = 0;
        for (;;) {
            const int64_t at = wait_damage(deadline);
            if (!at) {
                break;
            }
            uint32_t* after = grab(r);
            const int changed = !same(before, after, r);
            free(after);
            if (changed) {
                shown = at;
                break;
            }
        }
        free(before);
        if (shown) {
            printf("key %d %.3f %lld %lld\n", i, (double)(shown - sent) / 1000.0, (long long)sent,
                   (long long)shown);
        } else {
            printf("key %d timeout\n", i);
        }
        fflush(stdout);
        settle(120, 3000);
    }
    return 0;
}

static int wheel(Rect r, int px, int py, int count, int interval_ms, int burst) {
    XTestFakeMotionEvent(dpy, -1, px, py, CurrentTime);
    XFlush(dpy);
    settle(300, 3000);
    uint32_t* last = grab(r);
    const int64_t start = now_us();
    const int64_t end = start + ((int64_t)count * interval_ms + 400) * 1000;
    int sent = 0;
    while (now_us() < end) {
        const int64_t next = sent < count ? start + (int64_t)sent * interval_ms * 1000 : end;
        if (sent < count && now_us() >= next) {
            const unsigned button = (sent / burst) % 2 == 0 ? 4 : 5; /* up first: pages open at
                                                                        their newest message */
            XTestFakeButtonEvent(dpy, button, True, CurrentTime);
            XTestFakeButtonEvent(dpy, button, False, CurrentTime);
            XFlush(dpy);
            printf("event %.3f\n", (double)(now_us() - start) / 1000.0);
            sent++;
            continue;
        }
        const int64_t at = wait_damage(next);
        if (at) {
            uint32_t* now = grab(r);
            if (!same(last, now, r)) {
                printf("update %.3f\n", (double)(at - start) / 1000.0);
                free(last);
                last = now;
            } else {
                free(now);
            }
        }
    }
    free(last);
    return 0;
}

static uint64_t checksum(Rect r) {
    uint32_t* pixels = grab(r);
    uint64_t sum = 0;
    for (int i = 0; i < r.w * r.h; i++) {
        sum = sum * 31 + pixels[i];
    }
    free(pixels);
    return sum;
}

/* The rectangle's pixels to a file, for "until". */
static int save(Rect r, const char* path) {
    uint32_t* pixels = grab(r);
    FILE* out = fopen(path, "wb");
    if (!out || fwrite(pixels, sizeof(uint32_t), (size_t)r.w * (size_t)r.h, out) !=
                    (size_t)r.w * (size_t)r.h) {
        fprintf(stderr, "screen_probe: cannot write %s\n", path);
        return 1;
    }
    fclose(out);
    free(pixels);
    return 0;
}

/* Prints "ready", then waits (on damage) until at most max_permille of the rectangle's pixels
 * differ from the saved ones: "matched US PERMILLE" with the wall-clock time of the damage event
 * that made it so, or "timeout PERMILLE" with the closest seen. */
static int until(Rect r, const char* path, int max_permille, int timeout_ms) {
    const size_t count = (size_t)r.w * (size_t)r.h;
    uint32_t* want = malloc(sizeof(uint32_t) * count);
    FILE* in = fopen(path, "rb");
    if (!in || fread(want, sizeof(uint32_t), count, in) != count) {
        fprintf(stderr, "screen_probe: cannot read %s\n", path);
        return 1;
    }
    fclose(in);
    printf("ready\n");
    fflush(stdout);
    const int64_t deadline = now_us() + (int64_t)timeout_ms * 1000;
    long best = 1000;
    for (;;) {
        const int64_t at = wait_damage(deadline);
        if (!at) {
            printf("timeout %ld\n", best);
            free(want);
            return 1;
        }
        uint32_t* now = grab(r);
        size_t differing = 0;
        for (size_t i = 0; i < count; i++) {
            differing += now[i] != want[i];
        }
        free(now);
        const long permille = (long)(differing * 1000 / count);
        best = permille < best ? permille : best;
        if ((max_permille == 0 && differing == 0) ||
            (max_permille > 0 && permille <= max_permille)) {
            printf("matched %lld %ld\n", (long long)at, permille);
            free(want);
            return 0;
        }
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: screen_probe locate|keys|wheel|snap ...\n");
        return 2;
    }
    open_display();
    if (strcmp(argv[1], "locate") == 0) {
        return locate();
    }
    if (strcmp(argv[1], "keys") == 0 && argc == 10) {
        return keys(rect_args(argv + 2), atoi(argv[6]), atoi(argv[7]), atoi(argv[8]),
                    (unsigned)atoi(argv[9]));
    }
    if (strcmp(argv[1], "wheel") == 0 && argc == 11) {
        return wheel(rect_args(argv + 2), atoi(argv[6]), atoi(argv[7]), atoi(argv[8]),
                     atoi(argv[9]), atoi(argv[10]));
    }
    if (strcmp(argv[1], "snap") == 0 && argc == 6) {
        printf("checksum %llu\n", (unsigned long long)checksum(rect_args(argv + 2)));
        return 0;
    }
    if (strcmp(argv[1], "save") == 0 && argc == 7) {
        return save(rect_args(argv + 2), argv[6]);
    }
    if (strcmp(argv[1], "until") == 0 && argc == 9) {
        return until(rect_args(argv + 2), argv[6], atoi(argv[7]), atoi(argv[8]));
    }
    fprintf(stderr, "screen_probe: bad arguments\n");
    return 2;
}
