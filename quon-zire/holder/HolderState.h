#pragma once
// Everything one holder process knows about its session.
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quon-zire/lanes/HolderLane.h"
#include "quon-zire/holder/OscScanner.h"
#include "quon-zire/holder/OutputRing.h"
#include "quon-zire/common/SessionPaths.h"
#include "quon-zire/holder/Viewer.h"

namespace quon {

using SteadyTime = std::chrono::steady_clock::time_point;

struct HolderState {
    std::optional<double> last_output_at;  // wall clock, seconds since the epoch
    std::optional<std::int64_t> exit;      // the terminal child's exit code once reaped
    std::unique_ptr<HolderLane> lane;      // agent sessions only
    std::string id, crew, cwd;
    std::vector<std::string> command;  // terminal command (empty for agent lanes)
    SessionPaths paths;
    OutputRing ring;
    std::list<Viewer> viewers;  // in order of connection
    OscScanner scanner;
    std::vector<std::int64_t> signals;  // OSC codes seen, ascending, no duplicates
    std::string boot_id;
    std::vector<std::string> vendor_args;
    std::optional<std::string> model, mode, effort;
    std::optional<std::string> recovered_from;
    std::optional<std::uint32_t> resize_owner;
    SteadyTime last_tick{};
    std::optional<SteadyTime> last_output_instant;
    double created_at = 0;
    double bytes_per_sec = 0;
    std::uint64_t bytes_since_tick = 0;
    std::int64_t cols = 120, rows = 36;
    int listener = -1;
    int terminal = -1;  // pseudo-terminal master, -1 for agent lanes
    int child = 0;      // terminal child, 0 for agent lanes
    std::uint32_t next_viewer = 1;
    bool terminal_open = false;
    bool allow_cli_answers = false;
    bool attention = false;
    // Input for the terminal that it has not taken yet (the master is non-blocking).
    OutboundQueue terminal_input{kViewerQueueCap, QueueTarget::terminal};
};

// Seconds since the Unix epoch, with fraction.
double now_secs();

}  // namespace quon
