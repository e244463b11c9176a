#pragma once
// The holder's single poll loop: new viewers, viewer ops and input, terminal or lane output, the
// child's exit, the rate tick with its record, and shutdown.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zera/HolderFrame.h"
#include "quon-zire/holder/HolderState.h"
#include "quon-zire/holder/SignalsLog.h"

namespace quon {

// While a viewer has more than this waiting, the holder stops reading output (the program waits as it
// would on a slow terminal) so that a viewer that reads steadily loses nothing.
inline constexpr std::size_t kViewerSoftMark = 4u << 20;
// A viewer above the soft mark that takes no byte for this long is dropped: one viewer that stops
// reading never holds the session for everyone.
inline constexpr std::chrono::seconds kViewerStallLimit{3};
// The most one read takes, from the terminal or from a viewer.
inline constexpr std::size_t kReadBufferSize = 64u << 10;
// A viewer being sent the kept event lines gets more of them whenever it has less than this waiting,
// taken this much at a time: what a viewer that does not read holds of its own stays small.
inline constexpr std::size_t kReplayMark = 64u << 10;

// SIGINT and SIGTERM end the session the way the kill op does (the program hung up, the socket and
// the record removed) at the next turn of the loop, instead of killing the holder where it stands.
void watch_ending_signals();

class Holder {
public:
    explicit Holder(HolderState state);

    HolderState& state() { return state_; }

    // Runs the loop; it ends the process through shutdown and never returns.
    [[noreturn]] void run();
    // One turn: poll (at most 250 ms), serve what is ready, reap, tick. run() repeats it.
    void turn();

    // Sends one frame of `kind` to one viewer; false when it must be dropped.
    bool send_frame(Viewer& viewer, std::uint8_t kind, std::span<const std::uint8_t> payload);
    bool send_bytes(Viewer& viewer, std::span<const std::uint8_t> frame);
    // Sends a status frame; one the viewer has not begun to take is replaced by it.
    bool send_status(Viewer& viewer, const SharedBytes& frame);
    // Marks the viewer gone (logged now, closed and freed when the turn ends).
    void drop_viewer(Viewer& viewer, const std::string& reason);
    void drop_viewer(std::uint32_t number, const std::string& reason);
    void write_record();
    // Sends the status to every viewer; `tick`: the rate tick's, which skips quiet viewers when
    // nothing but its clock and rate changed since the status sent before.
    void broadcast_status(bool tick = false);
    void log(const std::string& text);
    // The connected viewer with this number; none once it is gone.
    Viewer* find_viewer(std::uint32_t number);
    // Frames a viewer sent before the holder served it (the first viewer's, after its size).
    void handle_early_frames(std::uint32_t number, const std::vector<HolderFrame>& frames);

private:
    friend struct HolderOpTable;

    void accept_viewer();
    int accept_connection();
    // Lets the connection go that `newcomer` takes the place of, when the places are full.
    void make_room_for_connection(const Viewer& newcomer);
    // False when the viewer that has just declared itself finds no place: it is refused and dropped.
    bool admit_declared(Viewer& viewer);
    void close_silent_connections();
    void note_readers();
    SharedBytes replay_frame();
    bool send_queued(Viewer& viewer, std::initializer_list<std::span<const std::uint8_t>> parts,
                     const std::function<SharedBytes()>& keep, bool status);
    void drop_idle_partial_frames();
    void serve_viewer(Viewer& viewer, short revents);
    void feed_replay(Viewer& viewer);
    void free_gone_viewers();
    std::size_t connected_viewers() const;
    void read_terminal();
    void flush_terminal_input();
    void read_lane();
    void reap_child();
    void check_lane_exit();
    void rate_tick();
    void drop_stalled_viewers();
    bool output_paused() const;
    [[noreturn]] void shutdown_holder();
    // Stops the lane or hangs up the terminal's program, then shuts down.
    [[noreturn]] void end_session();

    void broadcast_frame(std::uint8_t kind, std::span<const std::uint8_t> payload);
    void broadcast_event_lines(const std::vector<std::string>& lines);
    void record_exit(int status);
    void hand_on_resize(std::uint32_t leaving);

    // Viewer ops (HolderOps.cpp).
    void handle_op(Viewer& viewer, std::span<const FrameView> frames);
    void handle_json_op(Viewer& viewer, const nlohmann::json& op);
    void hello(Viewer& viewer, const nlohmann::json& op);
    void resize(Viewer& viewer, const nlohmann::json& op);
    void focus(Viewer& viewer, const nlohmann::json& op);
    void input(Viewer& viewer, std::span<const std::uint8_t> payload);
    void kill_session(Viewer& viewer, const nlohmann::json& op);
    void say(Viewer& viewer, const nlohmann::json& op);
    void answer(Viewer& viewer, const nlohmann::json& op);
    void replay(Viewer& viewer, const nlohmann::json& op);
    void set_mode(Viewer& viewer, const nlohmann::json& op);
    void set_model(Viewer& viewer, const nlohmann::json& op);
    void set_effort(Viewer& viewer, const nlohmann::json& op);
    void interrupt(Viewer& viewer, const nlohmann::json& op);
    void quiet(Viewer& viewer, const nlohmann::json& op);
    // The success steps of an agent op the lane carried out, or its refusal.
    void finish_agent_op(Viewer& viewer, const std::string& name, const Result<void, std::string>& outcome);
    void refuse_role(Viewer& viewer, const std::string& name, ViewerRole needed);
    void refuse_op(Viewer& viewer, const std::string& name, const std::string& reason);
    void send_reply(Viewer& viewer, const nlohmann::json& reply);

    HolderState state_;
    // Not cleared when made: an idle holder never touches most of its pages.
    std::unique_ptr<std::uint8_t[]> read_buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBufferSize);
    SignalsLog log_;
    // The replay frame of the ring as it stands, shared by every viewer that connects until the ring
    // changes; made when a viewer connects, released once no viewer still holds it.
    SharedBytes replay_;
    // A descriptor held in reserve: when the process is out of descriptors it is closed for a moment
    // to accept and close the waiting connection, which would otherwise keep the listener ready.
    int spare_fd_ = -1;
    bool out_of_descriptors_ = false;  // logged, until an accept succeeds again
    bool listener_resting_ = false;    // out of descriptors without a spare: not polled until the tick
    std::optional<std::string> record_problem_;  // why the record was last not written, until it is
    bool trim_due_ = false;  // large buffers were freed: give the memory back at the next tick
    // The last status sent, less its clock and rate: what a quiet viewer has already heard.
    std::string status_heard_;
};

}  // namespace quon
