/*
 * Runs the client's side of an attached session in one thread that polls the socket and standard
 * input. Bytes from the socket pass through the frame decoder: output frames go to the screen, and
 * JSON frames are searched for refusals. Typed bytes leave as input frames. The signal handler
 * only sets a flag, which the loop takes up at the start of its next turn, and one buffer serves
 * both directions in turn.
 */
#include "quon-zire/cli/AttachLoop.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "quon-zera/FrameDecoder.h"
#include "quon-zera/HolderFrame.h"
#include "quon-zera/JsonReader.h"
#include "quon-zire/cli/ClientSocket.h"
#include "quon-zire/cli/VerbOutcome.h"

namespace quon {
namespace {

constexpr std::size_t kTransferSize = 65536;
// A signal that arrives between the check of window_changed and the wait does not interrupt poll,
// so this timeout limits how long a new size can go unnoticed.
constexpr int kWaitMilliseconds = 250;
// The holder's frames are far smaller; a header announcing more than this is not a holder talking.
constexpr std::uint32_t kMaxFramePayload = 64u << 20;

std::atomic<bool> window_changed{false};
// A signal handler may only touch an atomic that is lock-free; on a platform where it is not, the
// build stops here.
static_assert(std::atomic<bool>::is_always_lock_free);

// Drops the result of sending, unlike send_input, so a failed resize or focus does not end the
// loop by itself.
void send_json_op(int socket_fd, const nlohmann::json& op) { send_whole(socket_fd, encode_json_frame(op)); }

bool send_input(int socket_fd, const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> frame(kFrameHeaderSize + count);
    auto header = encode_frame_header(frame_kind::input, static_cast<std::uint32_t>(count));
    std::memcpy(frame.data(), header.data(), header.size());
    std::memcpy(frame.data() + kFrameHeaderSize, bytes, count);
    return send_whole(socket_fd, frame);
}

// Shows a refusal; true when what was refused is this client's place as a viewer (the holder then
// closes the connection).
bool show_refusal(std::span<const std::uint8_t> payload) {
    auto node = read_json(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    if (!node) return false;
    auto value = node->to_json();
    // The object check must come first, because value() throws on any other JSON type. A missing
    // "op" reads as null and so does not match.
    if (!value.is_object() || value.value("op", nlohmann::json()) != "refused") return false;
    auto reason = value.value("reason", nlohmann::json());
    write_all(STDERR_FILENO, "\r\n[refused: " + (reason.is_string() ? reason.get<std::string>() : "?") + "]\r\n");
    auto of = value.value("of", nlohmann::json());
    // Refusals of other ops are shown, but the session goes on.
    return of == "hello" || of == "connect";
}

enum class SocketState { open, ended, refused };

// Handles what the socket has.
SocketState serve_socket(int socket_fd, FrameDecoder& decoder, std::uint8_t* buffer) {
    ssize_t n = ::read(socket_fd, buffer, kTransferSize);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return SocketState::open;
    // A read of 0 bytes means that the holder closed the connection; other errors count as the end
    // too.
    if (n <= 0) return SocketState::ended;
    // One read may complete several frames or none. The decoder belongs to attach_loop and is used
    // for the whole session, not for a single read.
    auto decoded = decoder.feed({buffer, static_cast<std::size_t>(n)});
    for (const auto& frame : decoded.frames) {
        if (frame.kind == frame_kind::output)
            write_all(STDOUT_FILENO, {reinterpret_cast<const char*>(frame.payload.data()), frame.payload.size()});
        else if (frame.kind == frame_kind::json && show_refusal(frame.payload))
            return SocketState::refused;
    }
    // Checked after the loop, so frames decoded ahead of an over-long one are still shown.
    return decoded.too_long ? SocketState::ended : SocketState::open;
}

}  // namespace

void on_window_change(int) { window_changed.store(true); }

void send_window_size(int socket_fd, int terminal_fd) {
    winsize size{};
    if (::ioctl(terminal_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return;
    send_json_op(socket_fd, {{"cols", size.ws_col}, {"op", "resize"}, {"rows", size.ws_row}});
}

void send_focus(int socket_fd) { send_json_op(socket_fd, {{"op", "focus"}}); }

void send_hello(int socket_fd, bool read_only) {
    // A read-only client watches; the user at their own terminal owns the session, and an owner is
    // never shut out by a crowd of watchers.
    if (read_only) send_json_op(socket_fd, {{"mode", "read_only"}, {"op", "hello"}});
    else send_json_op(socket_fd, {{"op", "hello"}, {"role", "owner"}});
}

AttachEnd attach_loop(int socket_fd, bool read_only) {
    std::vector<std::uint8_t> buffer(kTransferSize);
    FrameDecoder decoder(kMaxFramePayload);
    for (;;) {
        // exchange reads and clears the flag in one step, so a change that comes later sets it
        // again and is served on the next turn. It stands before the read-only test, so the flag
        // is cleared in that mode too.
        if (window_changed.exchange(false) && !read_only) {
            send_window_size(socket_fd, STDIN_FILENO);
            send_focus(socket_fd);
        }
        pollfd entries[2] = {{socket_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // After a timeout both revents are 0, and the turn ends at the `continue` below. A signal
        // gives EINTR and leads straight back to the flag.
        if (::poll(entries, 2, kWaitMilliseconds) < 0) {
            if (errno == EINTR) continue;
            return {"poll failed on", 1};
        }
        // The socket first, so that output already received shows before a detach takes effect.
        if (entries[0].revents != 0) {
            SocketState state = serve_socket(socket_fd, decoder, buffer.data());
            if (state == SocketState::ended) return {"session ended:", 0};
            if (state == SocketState::refused) return {"not attached to", exit_code::no_answer};
        }
        // Any event counts, not just POLLIN, so a hang-up also reaches read, which then reports
        // the end of input.
        if (entries[1].revents == 0) continue;
        ssize_t n = ::read(STDIN_FILENO, buffer.data(), kTransferSize);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return {"stdin closed; detached from", 0};
        auto* end = buffer.data() + n;
        auto* detach = std::find(buffer.data(), end, kDetachByte);
        std::size_t typed = static_cast<std::size_t>(detach - buffer.data());
        if (!read_only && typed > 0 && !send_input(socket_fd, buffer.data(), typed)) return {"session ended:", 0};
        if (detach != end) return {"detached from", 0};
    }
}

}  // namespace quon
