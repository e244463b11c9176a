#pragma once
// The attached terminal: typed bytes go to the session, its output comes to the screen.
#include <string>

namespace quon {

// The byte that detaches: Ctrl-\.
inline constexpr unsigned char kDetachByte = 0x1C;

// How the loop ended: one of "session ended:", "detached from", "stdin closed; detached from"
// (code 0), "poll failed on" (code 1) or "not attached to" (code 4: the holder refused this client a
// place as a viewer, and said why).
struct AttachEnd {
    std::string message;
    int code = 0;
};

// Sends a `resize` op with the size of the terminal on `terminal_fd`; nothing when its size cannot be
// read or it reports 0 columns.
void send_window_size(int socket_fd, int terminal_fd);

// Sends the `focus` op.
void send_focus(int socket_fd);

// Sends the `hello` op: read-only, or as the session's owner.
void send_hello(int socket_fd, bool read_only);

// The SIGWINCH handler: only notes that the window changed.
void on_window_change(int);

// Serves the socket and standard input until the session, the user or standard input ends it. In
// read-only mode nothing typed and no size is ever sent; Ctrl-\ still detaches.
AttachEnd attach_loop(int socket_fd, bool read_only);

}  // namespace quon
