#pragma once
// The holder's single poll loop: new viewers, viewer ops and input, terminal or lane output, the
// child's exit, the rate tick with its record, and shutdown.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zera/HolderFrame.h"
#include "quon-zire/holder/HolderState.h"

namespace quon {

// While a viewer has more than this waiting, the holder stops reading output (the program waits as it
// would on a slow terminal) so that a viewer that reads steadily loses nothing.
inline constexpr std::size_t kViewerSoftMark = 4u << 20;
// A viewer above the soft mark that takes no byte for this long is dropped: one viewer that stops
// reading never holds the session for everyone.
inline constexpr std::chrono::seconds kViewerStallLimit{3};

class Holder {
public:
    explicit Holder(HolderState state) : state_(std::move(state)) { state_.last_tick = std::chrono::steady_clock::now(); }

    HolderState& state() { return state_; }

    // Runs the loop; it ends the process through shutdown and never returns.
    [[noreturn]] void run();
    // One turn: poll (at most 250 ms), serve what is ready, reap, tick. run() repeats it.
    void turn();

    // Sends one frame of `kind` to one viewer; false when it must be dropped.
    bool send_frame(Viewer& viewer, std::uint8_t kind, std::span<const std::uint8_t> payload);
    bool send_bytes(Viewer& viewer, std::span<const std::uint8_t> frame);
    void drop_viewer(std::uint32_t number, const std::string& reason);
    void write_record();
    void broadcast_status();
    void log(const std::string& text);
    Viewer* find_viewer(std::uint32_t number);

private:
    void accept_viewer();
    void serve_viewer(std::uint32_t number, short revents);
    void read_terminal();
    void flush_terminal_input();
    void read_lane();
    void reap_child();
    void check_lane_exit();
    void rate_tick();
    void drop_stalled_viewers();
    bool output_paused() const;
    [[noreturn]] void shutdown_holder();

    void broadcast_bytes(std::span<const std::uint8_t> frame);
    void broadcast_frame(std::uint8_t kind, std::span<const std::uint8_t> payload);
    void broadcast_event_lines(const std::vector<std::string>& lines);
    void record_exit(int status);
    void hand_on_resize(std::uint32_t leaving);

    // Viewer ops (HolderOps.cpp).
    void handle_op(std::uint32_t number, std::vector<HolderFrame>& frames);
    void handle_json_op(Viewer& viewer, const nlohmann::json& op);
    void hello(Viewer& viewer, const nlohmann::json& op);
    void resize(Viewer& viewer, const nlohmann::json& op);
    void focus(Viewer& viewer);
    void input(Viewer& viewer, const std::vector<std::uint8_t>& payload);
    void agent_op(Viewer& viewer, const std::string& name, const nlohmann::json& op);
    [[noreturn]] void kill_session(Viewer& viewer);
    void refuse_role(Viewer& viewer, const std::string& name, ViewerRole needed);
    void refuse_op(Viewer& viewer, const std::string& name, const std::string& reason);
    void send_reply(Viewer& viewer, const nlohmann::json& reply);

    HolderState state_;
    std::vector<std::uint8_t> read_buffer_ = std::vector<std::uint8_t>(64 * 1024);
};

}  // namespace quon
