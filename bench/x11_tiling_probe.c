// The client side of bench/x11_map_and_close.sh: on $DISPLAY, under whichever tiling window manager
// runs there, it maps WINDOWS windows one by one and times each from its map request to the window
// mapped where the manager put it (its MapNotify and the first ConfigureNotify that changed its
// geometry, whichever comes last: the tile's frame, or the first frame of a slide to it), then lets
// the desk rest and closes one of them, timing from the destroy to the first and the last
// ConfigureNotify of the others (the re-tile begun and done), the last read after QUIET ms without one.
// Prints "map <ms>" per window and "retile <first ms> <last ms>", or "timeout ..." when the manager
// did not act.
//
//   x11_tiling_probe [WINDOWS [QUIET]]
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <poll.h>
#include <xcb/xcb.h>

enum { kMaxWindows = 64, kX = 400, kY = 300, kWidth = 300, kHeight = 200 };

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static xcb_connection_t* c;
static xcb_window_t windows[kMaxWindows];
static int count;

// The next event, or NULL once `deadline` (now_ms) has passed.
static xcb_generic_event_t* next_event(double deadline) {
    for (;;) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (e) return e;
        if (xcb_connection_has_error(c)) return NULL;
        double left = deadline - now_ms();
        if (left <= 0) return NULL;
        struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, (int)(left + 1));
    }
}

static int index_of(xcb_window_t w) {
    for (int i = 0; i < count; ++i)
        if (windows[i] == w) return i;
    return -1;
}

// Reads events until none came for `quiet` ms; answers when the last ConfigureNotify of a window
// other than `except` arrived (0 when none did), and sets `first` to when the first one did.
static double settle(double quiet, xcb_window_t except, double* first) {
    double last = 0;
    xcb_generic_event_t* e;
    while ((e = next_event(now_ms() + quiet))) {
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            xcb_configure_notify_event_t* n = (xcb_configure_notify_event_t*)e;
            if (n->window != except && index_of(n->window) >= 0) {
                last = now_ms();
                if (first && *first == 0) *first = last;
            }
        }
        free(e);
    }
    return last;
}

int main(int argc, char** argv) {
    int wanted = argc > 1 ? atoi(argv[1]) : 20;
    double quiet = argc > 2 ? atof(argv[2]) : 500;
    if (wanted < 2 || wanted > kMaxWindows) wanted = 20;
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x11_tiling_probe: no display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_intern_atom_reply_t* pidAtom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen("_NET_WM_PID"), "_NET_WM_PID"), NULL);
    uint32_t pid = (uint32_t)getpid();
    for (int k = 0; k < wanted; ++k) {
        xcb_window_t w = xcb_generate_id(c);
        uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, kX, kY, kWidth, kHeight, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        char title[32];
        snprintf(title, sizeof title, "probe %d", k + 1);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, strlen(title), title);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 12, "probe\0Probe\0");
        if (pidAtom) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        windows[count++] = w;
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        double asked = now_ms();
        xcb_map_window(c, w);
        xcb_flush(c);
        double mapped = 0, sized = 0, deadline = asked + 10000;
        xcb_generic_event_t* e;
        while ((!mapped || !sized) && (e = next_event(deadline))) {
            uint8_t type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && ((xcb_map_notify_event_t*)e)->window == w && !mapped) mapped = now_ms();
            if (type == XCB_CONFIGURE_NOTIFY && !sized) {
                xcb_configure_notify_event_t* n = (xcb_configure_notify_event_t*)e;
                if (n->window == w && (n->x != kX || n->y != kY || n->width != kWidth || n->height != kHeight)) sized = now_ms();
            }
            free(e);
        }
        if (!mapped || !sized) {
            printf("timeout map %d%s%s\n", k + 1, mapped ? "" : " unmapped", sized ? "" : " unsized");
            return 1;
        }
        printf("map %.2f\n", (mapped > sized ? mapped : sized) - asked);
        fflush(stdout);
        settle(quiet, 0, NULL);
    }
    // Close one in the middle of the order and time the others' re-tile.
    xcb_window_t gone = windows[count / 2];
    double closed = now_ms();
    xcb_destroy_window(c, gone);
    xcb_flush(c);
    double first = 0;
    double last = settle(quiet, gone, &first);
    if (last == 0) {
        printf("timeout retile\n");
        return 1;
    }
    printf("retile %.2f %.2f\n", first - closed, last - closed);
    free(pidAtom);
    xcb_disconnect(c);
    return 0;
}
