#include "quon-zire/holder/Holder.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "quon-zire/holder/SessionRecord.h"
#include "quon-zire/holder/SignalsLog.h"

namespace quon {
namespace {

enum class Source { listener, terminal, lane, lane_input, viewer };

struct PollEntry {
    Source source;
    std::uint32_t viewer = 0;
};

}  // namespace

void Holder::run() {
    for (;;) turn();
}

void Holder::log(const std::string& text) { log_signal(state_.paths.signals_log, text); }

Viewer* Holder::find_viewer(std::uint32_t number) {
    for (Viewer& viewer : state_.viewers)
        if (viewer.number == number) return &viewer;
    return nullptr;
}

bool Holder::output_paused() const {
    return std::any_of(state_.viewers.begin(), state_.viewers.end(),
                       [](const Viewer& viewer) { return viewer.out.size() > kViewerSoftMark; });
}

void Holder::turn() {
    // 1. The poll list, rebuilt every turn.
    std::vector<pollfd> fds;
    std::vector<PollEntry> entries;
    fds.push_back({state_.listener, POLLIN, 0});
    entries.push_back({Source::listener});
    bool paused = output_paused();
    if (state_.terminal_open) {
        short events = static_cast<short>((paused ? 0 : POLLIN) | (state_.terminal_input.empty() ? 0 : POLLOUT));
        if (events != 0) {
            fds.push_back({state_.terminal, events, 0});
            entries.push_back({Source::terminal});
        }
    }
    if (state_.lane && !paused && state_.lane->output_fd() >= 0) {
        fds.push_back({state_.lane->output_fd(), POLLIN, 0});
        entries.push_back({Source::lane});
    }
    if (state_.lane && state_.lane->input_fd() >= 0) {
        fds.push_back({state_.lane->input_fd(), POLLOUT, 0});
        entries.push_back({Source::lane_input});
    }
    for (const Viewer& viewer : state_.viewers) {
        fds.push_back({viewer.fd, static_cast<short>(POLLIN | (viewer.out.empty() ? 0 : POLLOUT)), 0});
        entries.push_back({Source::viewer, viewer.number});
    }
    // 2. Wait at most 250 ms.
    if (::poll(fds.data(), fds.size(), 250) < 0 && errno != EINTR) fds.assign(fds.size(), pollfd{-1, 0, 0});
    // 3. Visit the ready entries in list order.
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        switch (entries[i].source) {
        case Source::listener: accept_viewer(); break;
        case Source::terminal:
            if (fds[i].revents & POLLOUT) flush_terminal_input();
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) read_terminal();
            break;
        case Source::lane: read_lane(); break;
        case Source::lane_input: state_.lane->flush_input(); break;
        case Source::viewer: serve_viewer(entries[i].viewer, fds[i].revents); break;
        }
    }
    // 4. to 6.
    reap_child();
    check_lane_exit();
    drop_stalled_viewers();
    rate_tick();
}

// ---- sending

bool Holder::send_bytes(Viewer& viewer, std::span<const std::uint8_t> frame) {
    bool was_empty = viewer.out.empty();
    std::uint64_t before = viewer.out.written();
    bool ok = viewer.out.send(viewer.fd, {frame});
    if (was_empty || viewer.out.written() != before) viewer.last_progress = std::chrono::steady_clock::now();
    return ok;
}

bool Holder::send_frame(Viewer& viewer, std::uint8_t kind, std::span<const std::uint8_t> payload) {
    auto header = encode_frame_header(kind, static_cast<std::uint32_t>(payload.size()));
    bool was_empty = viewer.out.empty();
    std::uint64_t before = viewer.out.written();
    bool ok = viewer.out.send(viewer.fd, {std::span<const std::uint8_t>(header), payload});
    if (was_empty || viewer.out.written() != before) viewer.last_progress = std::chrono::steady_clock::now();
    return ok;
}

void Holder::broadcast_bytes(std::span<const std::uint8_t> frame) {
    std::vector<std::uint32_t> failed;
    for (Viewer& viewer : state_.viewers)
        if (!send_bytes(viewer, frame)) failed.push_back(viewer.number);
    for (auto number : failed) drop_viewer(number, "write failed");
}

void Holder::broadcast_frame(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    std::vector<std::uint32_t> failed;
    for (Viewer& viewer : state_.viewers)
        if (!send_frame(viewer, kind, payload)) failed.push_back(viewer.number);
    for (auto number : failed) drop_viewer(number, "write failed");
}

void Holder::broadcast_event_lines(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        broadcast_frame(frame_kind::event,
                        std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

void Holder::broadcast_status() { broadcast_bytes(encode_json_frame(status_snapshot(state_))); }

void Holder::write_record() { write_session_record(state_.paths, record_text(status_snapshot(state_))); }

// ---- viewers

void Holder::accept_viewer() {
    int fd = ::accept4(state_.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::uint32_t number = state_.next_viewer++;
    Viewer& viewer = state_.viewers.emplace_back(fd, number);
    log("viewer " + std::to_string(number) + " attached; " + std::to_string(state_.viewers.size()) + " now");
    if (!state_.ring.empty()) {
        auto contents = state_.ring.contents();
        if (!send_frame(viewer, frame_kind::output, contents)) return drop_viewer(number, "replay failed");
    }
    if (!send_bytes(viewer, encode_json_frame(status_snapshot(state_)))) return drop_viewer(number, "replay failed");
    if (state_.lane) {
        for (const auto& line : state_.lane->kept_event_lines(0)) {
            if (!send_frame(viewer, frame_kind::event,
                            std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())))
                return drop_viewer(number, "agent replay failed");
        }
    }
}

void Holder::serve_viewer(std::uint32_t number, short revents) {
    Viewer* viewer = find_viewer(number);
    if (!viewer) return;  // dropped earlier in this turn
    if (revents & POLLOUT) {
        std::uint64_t before = viewer->out.written();
        if (!viewer->out.flush(viewer->fd)) return drop_viewer(number, "write failed");
        if (viewer->out.written() != before) viewer->last_progress = std::chrono::steady_clock::now();
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
    ssize_t n = ::recv(viewer->fd, read_buffer_.data(), read_buffer_.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return drop_viewer(number, "closed");
    auto decoded = decode_frames(viewer->receive_buffer,
                                 std::span(read_buffer_.data(), static_cast<std::size_t>(n)), kMaxViewerFramePayload);
    handle_op(number, decoded.frames);
    // A viewer that announces a frame larger than the holder takes is cut off before it can make
    // the holder buffer it.
    if (decoded.too_long && find_viewer(number)) drop_viewer(number, "frame too long");
}

void Holder::hand_on_resize(std::uint32_t leaving) {
    if (state_.resize_owner != leaving) return;
    state_.resize_owner.reset();
    for (const Viewer& viewer : state_.viewers) {
        if (viewer.number != leaving && viewer.role != ViewerRole::viewer) {
            state_.resize_owner = viewer.number;
            log("viewer " + std::to_string(viewer.number) + " owns resize");
            return;
        }
    }
}

void Holder::drop_viewer(std::uint32_t number, const std::string& reason) {
    auto it = std::find_if(state_.viewers.begin(), state_.viewers.end(),
                           [&](const Viewer& viewer) { return viewer.number == number; });
    if (it == state_.viewers.end()) return;
    ::close(it->fd);
    state_.viewers.erase(it);
    log("viewer " + std::to_string(number) + " gone (" + reason + "); " + std::to_string(state_.viewers.size()) +
        " left");
    hand_on_resize(number);
}

void Holder::drop_stalled_viewers() {
    auto now = std::chrono::steady_clock::now();
    std::vector<std::uint32_t> stalled;
    for (const Viewer& viewer : state_.viewers)
        if (viewer.out.size() > kViewerSoftMark && now - viewer.last_progress > kViewerStallLimit)
            stalled.push_back(viewer.number);
    for (auto number : stalled) drop_viewer(number, "write failed");
}

// ---- terminal

void Holder::flush_terminal_input() {
    if (!state_.terminal_input.flush(state_.terminal)) state_.terminal_input = OutboundQueue(kViewerQueueCap, false);
}

void Holder::read_terminal() {
    ssize_t n = ::read(state_.terminal, read_buffer_.data(), read_buffer_.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        state_.terminal_open = false;
        return;
    }
    std::span<const std::uint8_t> bytes(read_buffer_.data(), static_cast<std::size_t>(n));
    state_.ring.write(bytes);
    state_.last_output_instant = std::chrono::steady_clock::now();
    state_.last_output_at = now_secs();
    state_.bytes_since_tick += static_cast<std::uint64_t>(n);
    for (const TerminalSignal& signal : state_.scanner.scan(bytes)) {
        auto add_code = [&](std::int64_t code) {
            auto at = std::lower_bound(state_.signals.begin(), state_.signals.end(), code);
            if (at != state_.signals.end() && *at == code) return false;
            state_.signals.insert(at, code);
            return true;
        };
        switch (signal.kind) {
        case TerminalSignal::Kind::bell:
            state_.attention = true;
            log("bell");
            break;
        case TerminalSignal::Kind::notify:
            state_.attention = true;
            add_code(signal.code);
            log("notify osc=" + std::to_string(signal.code) + " text=" + cut_characters(signal.text, 160));
            break;
        case TerminalSignal::Kind::osc:
            if (add_code(signal.code)) log("osc " + std::to_string(signal.code) + " (first seen)");
            break;
        }
    }
    broadcast_frame(frame_kind::output, bytes);
}

void Holder::record_exit(int status) {
    state_.exit = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    log("exited " + std::to_string(*state_.exit));
    write_record();
    broadcast_status();
}

void Holder::reap_child() {
    if (state_.exit || state_.child <= 0) return;
    int status = 0;
    if (::waitpid(state_.child, &status, WNOHANG) == state_.child) record_exit(status);
}

// ---- lane

void Holder::read_lane() {
    LaneBatch batch = state_.lane->read_output();
    if (batch.read_any) {
        state_.last_output_instant = std::chrono::steady_clock::now();
        state_.last_output_at = now_secs();
    }
    for (const auto& line : batch.event_lines) state_.bytes_since_tick += line.size();
    broadcast_event_lines(batch.event_lines);
    if (batch.state_changed) {
        write_record();
        broadcast_status();
    }
}

void Holder::check_lane_exit() {
    if (!state_.lane) return;
    auto batch = state_.lane->check_exit();
    if (!batch) return;
    for (const auto& line : batch->log_lines) log(line);
    broadcast_event_lines(batch->event_lines);
    write_record();
    broadcast_status();
}

// ---- tick and shutdown

void Holder::rate_tick() {
    auto now = std::chrono::steady_clock::now();
    double elapsed = std::chrono::duration<double>(now - state_.last_tick).count();
    if (elapsed < 1.0) return;
    state_.bytes_per_sec = state_.bytes_per_sec * 0.5 + (static_cast<double>(state_.bytes_since_tick) / elapsed) * 0.5;
    state_.bytes_since_tick = 0;
    state_.last_tick = now;
    struct stat st{};
    if (state_.exit && ::stat(state_.paths.socket.c_str(), &st) != 0) {
        log("socket removed after exit: shutting down");
        shutdown_holder();
    }
    write_record();
    broadcast_status();
}

void Holder::shutdown_holder() {
    for (Viewer& viewer : state_.viewers) {
        viewer.out.flush(viewer.fd);  // what the socket takes now; nobody waits for a slow viewer
        ::close(viewer.fd);
    }
    state_.viewers.clear();
    ::close(state_.listener);
    ::unlink(state_.paths.socket.c_str());
    ::unlink(state_.paths.record.c_str());
    std::exit(0);
}

}  // namespace quon
