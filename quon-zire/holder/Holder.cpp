#include "quon-zire/holder/Holder.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "quon-zire/holder/SessionRecord.h"
#include "quon-zire/holder/SignalsLog.h"
#include "quon-zire/holder/TerminalQueries.h"
#include "quon-zire/holder/ViewerSlots.h"

namespace quon {
namespace {

enum class Source { listener, terminal, lane, lane_input, viewer };

struct PollEntry {
    Source source;
    Viewer* viewer = nullptr;
};

// One frame of `kind` as one buffer that several viewers' queues can share.
SharedBytes shared_frame(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    auto header = encode_frame_header(kind, static_cast<std::uint32_t>(payload.size()));
    auto frame = std::make_shared<std::vector<std::uint8_t>>(header.size() + payload.size());
    std::copy(header.begin(), header.end(), frame->begin());
    std::copy(payload.begin(), payload.end(), frame->begin() + static_cast<std::ptrdiff_t>(header.size()));
    return frame;
}

volatile sig_atomic_t ending_signal = 0;

void note_ending_signal(int number) { ending_signal = number; }

}  // namespace

void watch_ending_signals() {
    struct sigaction action{};
    action.sa_handler = note_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the loop's wait ends at once
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

Holder::Holder(HolderState state) : state_(std::move(state)), log_(state_.paths.signals_log) {
    state_.last_tick = std::chrono::steady_clock::now();
    spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void Holder::run() {
    for (;;) turn();
}

void Holder::log(const std::string& text) { log_.write(text); }

Viewer* Holder::find_viewer(std::uint32_t number) {
    for (Viewer& viewer : state_.viewers)
        if (viewer.number == number && !viewer.gone) return &viewer;
    return nullptr;
}

std::size_t Holder::connected_viewers() const {
    return static_cast<std::size_t>(
        std::count_if(state_.viewers.begin(), state_.viewers.end(), [](const Viewer& viewer) { return !viewer.gone; }));
}

bool Holder::output_paused() const {
    return std::any_of(state_.viewers.begin(), state_.viewers.end(),
                       [](const Viewer& viewer) { return !viewer.gone && viewer.out.size() > kViewerSoftMark; });
}

void Holder::turn() {
    // 1. The poll list, rebuilt every turn.
    std::vector<pollfd> fds;
    std::vector<PollEntry> entries;
    // Out of descriptors with no spare to accept with, the listener would be ready on every turn:
    // it rests until the next tick.
    if (!listener_resting_) {
        fds.push_back({state_.listener, POLLIN, 0});
        entries.push_back({Source::listener});
    }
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
    for (Viewer& viewer : state_.viewers) {
        fds.push_back({viewer.fd, static_cast<short>(POLLIN | (viewer.out.empty() ? 0 : POLLOUT)), 0});
        entries.push_back({Source::viewer, &viewer});
    }
    // 2. Wait at most 250 ms.
    if (::poll(fds.data(), fds.size(), 250) < 0 && errno != EINTR) fds.assign(fds.size(), pollfd{-1, 0, 0});
    if (int number = ending_signal; number != 0) {
        log(std::string(number == SIGINT ? "SIGINT" : "SIGTERM") + " received: ending the session");
        end_session();
    }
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
        case Source::viewer: serve_viewer(*entries[i].viewer, fds[i].revents); break;
        }
    }
    // Reap the child, see whether the vendor ended, drop viewers that stopped reading, tick.
    reap_child();
    check_lane_exit();
    drop_stalled_viewers();
    drop_idle_partial_frames();
    close_silent_connections();
    free_gone_viewers();
    rate_tick();
}

// ---- sending

bool Holder::send_queued(Viewer& viewer, std::initializer_list<std::span<const std::uint8_t>> parts,
                         const std::function<SharedBytes()>& keep, bool status) {
    if (viewer.closing) return true;
    bool was_empty = viewer.out.empty();
    std::uint64_t before = viewer.out.written();
    bool ok = viewer.out.send(viewer.fd, parts, keep, status);
    if (was_empty || viewer.out.written() != before) viewer.last_progress = std::chrono::steady_clock::now();
    return ok;
}

bool Holder::send_bytes(Viewer& viewer, std::span<const std::uint8_t> frame) {
    return send_queued(viewer, {frame}, {}, false);
}

bool Holder::send_frame(Viewer& viewer, std::uint8_t kind, std::span<const std::uint8_t> payload) {
    auto header = encode_frame_header(kind, static_cast<std::uint32_t>(payload.size()));
    return send_queued(viewer, {std::span<const std::uint8_t>(header), payload}, {}, false);
}

bool Holder::send_status(Viewer& viewer, const SharedBytes& frame) {
    return send_queued(viewer, {std::span(*frame)}, [&] { return frame; }, true);
}

void Holder::broadcast_frame(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    auto header = encode_frame_header(kind, static_cast<std::uint32_t>(payload.size()));
    // Viewers that take the frame at once need no copy; the others share one.
    SharedBytes shared;
    const std::function<SharedBytes()> keep = [&] {
        if (!shared) shared = shared_frame(kind, payload);
        return shared;
    };
    for (Viewer& viewer : state_.viewers) {
        if (viewer.gone) continue;
        // A viewer still being sent the kept lines gets the lane's new ones through its replay, in order.
        if (kind == frame_kind::event && viewer.replay_after) continue;
        if (!send_queued(viewer, {std::span<const std::uint8_t>(header), payload}, keep, false))
            drop_viewer(viewer, "write failed");
    }
}

void Holder::broadcast_event_lines(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        broadcast_frame(frame_kind::event,
                        std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

void Holder::broadcast_status(bool tick) {
    if (state_.viewers.empty()) return;
    nlohmann::json status = status_snapshot(state_);
    auto frame = std::make_shared<const std::vector<std::uint8_t>>(encode_json_frame(status));
    status.erase("last_seen");
    status.erase("bytes_per_sec");
    std::string heard = status.dump();
    const bool news = heard != status_heard_;
    status_heard_ = std::move(heard);
    const std::function<SharedBytes()> keep = [&] { return frame; };
    for (Viewer& viewer : state_.viewers) {
        if (viewer.gone || (tick && viewer.quiet && !news)) continue;
        if (!send_queued(viewer, {std::span(*frame)}, keep, true)) drop_viewer(viewer, "write failed");
    }
}

void Holder::write_record() {
    auto outcome = write_session_record(state_.paths, record_text(status_snapshot(state_)));
    if (outcome.written) {
        if (!outcome.problem.empty()) log("record: " + outcome.problem);  // something planted was removed
        if (record_problem_) log("record written again");
        record_problem_.reset();
        return;
    }
    // Logged once, not at every tick; the write is tried again at every tick.
    if (record_problem_ != outcome.problem) log("record not written: " + outcome.problem);
    record_problem_ = outcome.problem;
}

// ---- viewers

int Holder::accept_connection() {
    int fd = ::accept4(state_.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        if (out_of_descriptors_) log("descriptors available again: accepting viewers");
        out_of_descriptors_ = false;
        return fd;
    }
    if (errno != EMFILE && errno != ENFILE) return -1;
    if (spare_fd_ < 0) {
        listener_resting_ = true;
        return -1;
    }
    // The waiting connection keeps the listener ready until it is taken: take it with the spare
    // descriptor and close it, so that the loop waits again and the client learns at once. The
    // spare also lets the log line out.
    ::close(spare_fd_);
    if (!out_of_descriptors_) log("out of file descriptors: closing new connections at once");
    out_of_descriptors_ = true;
    int taken = ::accept4(state_.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (taken >= 0) ::close(taken);
    spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return -1;
}

void Holder::make_room_for_connection(const Viewer& newcomer) {
    if (count_connected(state_.viewers, false, &newcomer) < kMaxUndeclared) return;
    if (Viewer* leaving = undeclared_to_drop(state_.viewers, newcomer, std::chrono::steady_clock::now()))
        drop_viewer(*leaving, "made room for viewer " + std::to_string(newcomer.number));
}

bool Holder::admit_declared(Viewer& viewer) {
    if (count_connected(state_.viewers, true, &viewer) < kMaxViewers) return true;
    if (Viewer* leaving = declared_to_drop(state_.viewers, viewer, std::chrono::steady_clock::now())) {
        drop_viewer(*leaving, "made room for viewer " + std::to_string(viewer.number));
        return true;
    }
    // One who drives or owns the session is never shut out of it by watchers.
    if (role_at_least(viewer.role, ViewerRole::driver)) {
        log(describe_viewer(viewer) + " let in beyond " + std::to_string(kMaxViewers) + " viewers");
        return true;
    }
    // The refusal goes out before anything else still waiting for it, and the connection closes after it.
    viewer.out.keep_only_first();
    viewer.replay_after.reset();
    refuse_op(viewer, "hello", "too many viewers (at most " + std::to_string(kMaxViewers) + ")");
    viewer.closing = true;
    viewer.last_progress = std::chrono::steady_clock::now();
    if (viewer.out.empty()) drop_viewer(viewer, "refused");
    return false;
}

void Holder::close_silent_connections() {
    auto now = std::chrono::steady_clock::now();
    for (Viewer& viewer : state_.viewers) {
        if (viewer.gone || !is_silent(viewer) || now - viewer.connected_at < kFirstFrameDeadline) continue;
        note_peer_progress(viewer, now);
        if (is_silent(viewer))
            drop_viewer(viewer, "sent and read nothing for " + std::to_string(kFirstFrameDeadline.count()) + " s");
    }
}

void Holder::note_readers() {
    auto now = std::chrono::steady_clock::now();
    for (Viewer& viewer : state_.viewers)
        if (!viewer.gone) note_peer_progress(viewer, now);
}

SharedBytes Holder::replay_frame() {
    if (!replay_) replay_ = shared_frame(frame_kind::output, without_terminal_queries(state_.ring.contents()));
    return replay_;
}

void Holder::accept_viewer() {
    int fd = accept_connection();
    if (fd < 0) return;
    // Every connection is taken: it may be someone ending the session or asking one thing. Only one
    // that says hello needs one of the viewers' places, and one that stays silent is let go.
    std::uint32_t number = state_.next_viewer++;
    Viewer& viewer = state_.viewers.emplace_back(fd, number);
    log("viewer " + std::to_string(number) + " attached; " + std::to_string(state_.viewers.size()) + " now");
    make_room_for_connection(viewer);
    if (!state_.ring.empty()) {
        SharedBytes replay = replay_frame();
        if (!send_queued(viewer, {std::span(*replay)}, [&] { return replay; }, false))
            return drop_viewer(number, "replay failed");
    }
    if (!send_status(viewer, std::make_shared<const std::vector<std::uint8_t>>(encode_json_frame(status_snapshot(state_)))))
        return drop_viewer(number, "replay failed");
    if (state_.lane) {
        viewer.replay_after = 0;
        feed_replay(viewer);
    }
    mark_peer_baseline(viewer);
}

void Holder::feed_replay(Viewer& viewer) {
    // Only a bounded part of the replay waits in the viewer's queue at any time: a long session's kept
    // lines never meet the queue's cap, and replies to the viewer's own ops come out between pieces.
    while (state_.lane && viewer.replay_after && !viewer.gone && viewer.out.size() < kReplayMark) {
        KeptLines kept = state_.lane->kept_event_lines(*viewer.replay_after, kReplayMark);
        if (kept.lines.empty()) {
            viewer.replay_after.reset();  // caught up: new lines come as they are made
            return;
        }
        for (const auto& line : kept.lines) {
            if (!send_frame(viewer, frame_kind::event,
                            std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())))
                return drop_viewer(viewer, "agent replay failed");
        }
        viewer.replay_after = kept.last_seq;
    }
}

void Holder::serve_viewer(Viewer& viewer, short revents) {
    if (viewer.gone) return;  // dropped earlier in this turn
    if (revents & POLLOUT) {
        std::uint64_t before = viewer.out.written();
        std::size_t waiting = viewer.out.size();
        if (!viewer.out.flush(viewer.fd)) return drop_viewer(viewer, "write failed");
        // Room in the socket for bytes that waited: the peer has read.
        if (viewer.out.written() != before) {
            viewer.last_progress = std::chrono::steady_clock::now();
            viewer.seen_reading = viewer.last_progress;
        }
        if (waiting >= 256 * 1024 && viewer.out.empty()) trim_due_ = true;
        if (viewer.closing && viewer.out.empty()) return drop_viewer(viewer, "refused");
        feed_replay(viewer);
    }
    if (viewer.gone || !(revents & (POLLIN | POLLHUP | POLLERR))) return;
    ssize_t n = ::recv(viewer.fd, read_buffer_.get(), kReadBufferSize, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return drop_viewer(viewer, "closed");
    viewer.last_received = std::chrono::steady_clock::now();
    auto decoded = viewer.receiver.feed(std::span(read_buffer_.get(), static_cast<std::size_t>(n)));
    if (!decoded.frames.empty()) viewer.heard = true;
    handle_op(viewer, decoded.frames);
    if (viewer.gone) return;
    // A viewer that announces a frame larger than the holder takes is cut off before it can make
    // the holder buffer it.
    if (decoded.too_long) return drop_viewer(viewer, "frame too long");
    // Unfinished frames of all viewers together stay under their cap: the one that passes it goes.
    if (viewer.receiver.mid_frame()) {
        std::size_t held = 0;
        for (const Viewer& each : state_.viewers)
            if (!each.gone) held += each.receiver.held();
        if (held > kPartialFramesCap) drop_viewer(viewer, "unfinished frames over their cap");
    }
}

void Holder::drop_idle_partial_frames() {
    auto now = std::chrono::steady_clock::now();
    for (Viewer& viewer : state_.viewers)
        if (!viewer.gone && viewer.receiver.mid_frame() && now - viewer.last_received > kPartialFrameStallLimit)
            drop_viewer(viewer, "unfinished frame stalled");
}

void Holder::hand_on_resize(std::uint32_t leaving) {
    if (state_.resize_owner != leaving) return;
    state_.resize_owner.reset();
    for (const Viewer& viewer : state_.viewers) {
        if (viewer.number != leaving && !viewer.gone && viewer.role != ViewerRole::viewer) {
            state_.resize_owner = viewer.number;
            log("viewer " + std::to_string(viewer.number) + " owns resize");
            return;
        }
    }
}

void Holder::drop_viewer(Viewer& viewer, const std::string& reason) {
    if (viewer.gone) return;
    viewer.gone = true;
    viewer.replay_after.reset();
    if (viewer.out.size() + viewer.receiver.held() >= 256 * 1024) trim_due_ = true;
    log("viewer " + std::to_string(viewer.number) + " gone (" + reason + "); " + std::to_string(connected_viewers()) +
        " left");
    hand_on_resize(viewer.number);
}

void Holder::drop_viewer(std::uint32_t number, const std::string& reason) {
    if (Viewer* viewer = find_viewer(number)) drop_viewer(*viewer, reason);
}

void Holder::free_gone_viewers() {
    for (auto it = state_.viewers.begin(); it != state_.viewers.end();) {
        if (!it->gone) {
            ++it;
            continue;
        }
        ::close(it->fd);
        it = state_.viewers.erase(it);
    }
}

void Holder::drop_stalled_viewers() {
    auto now = std::chrono::steady_clock::now();
    for (Viewer& viewer : state_.viewers) {
        if (viewer.gone || now - viewer.last_progress <= kViewerStallLimit) continue;
        if (viewer.closing) drop_viewer(viewer, "refused");
        else if (viewer.out.size() > kViewerSoftMark) drop_viewer(viewer, "write failed");
    }
}

// ---- terminal

void Holder::flush_terminal_input() {
    if (!state_.terminal_input.flush(state_.terminal))
        state_.terminal_input = OutboundQueue(kViewerQueueCap, QueueTarget::terminal);
}

void Holder::read_terminal() {
    // One read per wake-up: the terminal hands over at most its line discipline's 4 KiB buffer at a
    // time and refills it asynchronously, so reading on until EAGAIN mostly costs one more call.
    ssize_t n = ::read(state_.terminal, read_buffer_.get(), kReadBufferSize);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        state_.terminal_open = false;
        return;
    }
    std::span<const std::uint8_t> bytes(read_buffer_.get(), static_cast<std::size_t>(n));
    state_.ring.write(bytes);
    replay_.reset();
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
    log_.flush_repeats();
    listener_resting_ = false;
    if (spare_fd_ < 0) spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The replay is kept while some viewer still has it waiting; then its memory goes back.
    if (replay_ && replay_.use_count() == 1) replay_.reset();
    if (trim_due_) {
        ::malloc_trim(0);
        trim_due_ = false;
    }
    state_.bytes_per_sec = state_.bytes_per_sec * 0.5 + (static_cast<double>(state_.bytes_since_tick) / elapsed) * 0.5;
    state_.bytes_since_tick = 0;
    state_.last_tick = now;
    note_readers();
    struct stat st{};
    if (state_.exit && ::stat(state_.paths.socket.c_str(), &st) != 0) {
        log("socket removed after exit: shutting down");
        shutdown_holder();
    }
    write_record();
    broadcast_status(true);
}

void Holder::shutdown_holder() {
    log_.flush_repeats();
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
