#pragma once
// What the holder needs of an agent lane: the seam between the holder loop and the lane drivers.
// A holder started with --agent owns one; a terminal session has none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zera/Result.h"

namespace quon {

// Event lines a lane produced from one batch of vendor output or from the end of a vendor process.
struct LaneBatch {
    std::vector<std::string> event_lines;  // in emission order, each to be sent as one 'e' frame
    bool read_any = false;                 // vendor output was read (the output clock moves)
    bool state_changed = false;            // the record's agent_state differs from before the batch
    std::vector<std::string> log_lines;    // signals-log lines, such as the end of a vendor process
};

// Kept event lines in order, and the sequence number of the last of them (0 when there are none).
struct KeptLines {
    std::vector<std::string> lines;
    std::uint64_t last_seq = 0;
};

// The lane's part of the session summary.
struct LaneSummary {
    std::string state;                 // the record's "state" word
    std::vector<std::string> command;  // the vendor command line the lane builds
    std::int64_t pid = 0;              // the running vendor process, 0 when there is none
    std::optional<std::int64_t> exit_code;
};

class HolderLane {
public:
    virtual ~HolderLane() = default;

    // Start-up.
    virtual std::string kind_word() const = 0;
    virtual std::vector<std::string> vendor_args() const = 0;
    virtual Result<void, std::string> apply_resume_id(const std::string& id) = 0;
    // Starts the vendor process when the kind keeps one across turns; per-turn kinds start nothing but
    // check that their vendor program resolves.
    virtual Result<void, std::string> start_at_holder_start() = 0;

    // The loop. output_fd is the read end of the vendor's standard output, -1 when no process runs.
    virtual int output_fd() const = 0;
    virtual LaneBatch read_output() = 0;
    // The write end of the vendor's standard input while written input waits for the vendor to take
    // it, else -1; flush_input writes what it takes now. The holder never blocks on a vendor.
    virtual int input_fd() const { return -1; }
    virtual void flush_input() {}
    // A batch when the vendor process has ended since the last check; none while it runs or when
    // there is none.
    virtual std::optional<LaneBatch> check_exit() = 0;
    // Ends the vendor process, if any (the kill op).
    virtual void stop() = 0;

    // Viewer ops, already role-checked. A refusal is the reason text sent back to the viewer.
    virtual Result<std::vector<std::string>, std::string> say(const std::string& text) = 0;
    virtual Result<void, std::string> answer(const nlohmann::json& op) = 0;
    virtual Result<void, std::string> set_mode(const std::string& mode) = 0;
    virtual Result<void, std::string> set_model(const std::string& model) = 0;
    virtual Result<void, std::string> set_effort(const std::string& effort) = 0;
    virtual Result<void, std::string> interrupt() = 0;
    // The kept event lines whose sequence number is above `since`, oldest first, as many as fit in
    // `max_bytes` (at least one when any is left): a replay is sent in such pieces as the viewer reads.
    virtual KeptLines kept_event_lines(std::uint64_t since, std::size_t max_bytes) const = 0;

    // The session record.
    virtual LaneSummary summary() const = 0;
    // Adds the lane's own members: agent_pid, agent_session_id, agent_state, dropped, seq, source,
    // unknown, unknown_types, vendor_args.
    virtual void add_record_members(nlohmann::json& record) const = 0;
};

}  // namespace quon
