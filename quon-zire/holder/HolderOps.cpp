// The viewer ops: role checks, refusals, hello, focus, resize, input, kill and the agent ops.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

#include <nlohmann/json.hpp>

#include "quon-zire/holder/FirstViewerWait.h"
#include "quon-zire/holder/Holder.h"
#include "quon-zire/holder/SessionRecord.h"

namespace quon {
namespace {

constexpr const char* kNoLane = "this session has no agent lane";

bool is_agent_op(const std::string& name) {
    static constexpr std::array<const char*, 7> kOps = {"say",       "answer",    "replay",    "set_mode",
                                                        "set_model", "set_effort", "interrupt"};
    for (const char* op : kOps)
        if (name == op) return true;
    return false;
}

// The level an op needs; none for replay.
std::optional<ViewerRole> needed_role(const std::string& name) {
    if (name == "kill") return ViewerRole::owner;
    if (name == "answer") return ViewerRole::answerer;
    if (name == "replay") return std::nullopt;
    return ViewerRole::driver;
}

// Sleeps the whole duration, resuming when a signal cuts it short.
void sleep_fully(long milliseconds) {
    struct timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void Holder::handle_op(std::uint32_t number, std::vector<HolderFrame>& frames) {
    for (HolderFrame& frame : frames) {
        Viewer* viewer = find_viewer(number);
        if (!viewer) return;  // dropped by an earlier frame of this batch
        if (frame.kind == frame_kind::input) {
            input(*viewer, frame.payload);
        } else if (frame.kind == frame_kind::json) {
            auto op = nlohmann::json::parse(frame.payload.begin(), frame.payload.end(), nullptr, false);
            if (op.is_object()) handle_json_op(*viewer, op);
        }
    }
}

void Holder::handle_json_op(Viewer& viewer, const nlohmann::json& op) {
    std::string name = text_member(op, "op");
    if (name == "hello") return hello(viewer, op);
    if (auto needed = needed_role(name); needed && !role_at_least(viewer.role, *needed))
        return refuse_role(viewer, name, *needed);
    if (name == "kill") kill_session(viewer);
    if (name == "focus") return focus(viewer);
    if (name == "resize") return resize(viewer, op);
    if (is_agent_op(name)) return agent_op(viewer, name, op);
    // Any other op is ignored without a reply.
}

void Holder::refuse_role(Viewer& viewer, const std::string& name, ViewerRole needed) {
    if (viewer.read_only) return;  // a read-only viewer is never answered for what it may not do
    log(describe_viewer(viewer) + " op " + name + " refused: role " + std::string(role_word(viewer.role)) + " needs " +
        std::string(role_word(needed)));
    send_reply(viewer, {{"needs", std::string(role_word(needed))},
                        {"of", name},
                        {"op", "refused"},
                        {"reason", "role"},
                        {"role", std::string(role_word(viewer.role))}});
}

void Holder::refuse_op(Viewer& viewer, const std::string& name, const std::string& reason) {
    log(describe_viewer(viewer) + " op " + name + " refused: " + reason);
    send_reply(viewer, {{"of", name}, {"op", "refused"}, {"reason", reason}});
}

void Holder::send_reply(Viewer& viewer, const nlohmann::json& reply) {
    if (!send_bytes(viewer, encode_json_frame(reply))) drop_viewer(viewer.number, "reply failed");
}

void Holder::hello(Viewer& viewer, const nlohmann::json& op) {
    if (viewer.role != ViewerRole::legacy) return log(describe_viewer(viewer) + " second hello ignored");
    declare_viewer(viewer, op);
    if (viewer.role == ViewerRole::viewer) hand_on_resize(viewer.number);
    if (viewer.read_only) log("viewer " + std::to_string(viewer.number) + " is read-only");
    else log(describe_viewer(viewer) + " declared");
    write_record();
    broadcast_status();
}

void Holder::focus(Viewer& viewer) {
    if (state_.resize_owner == viewer.number) return;
    state_.resize_owner = viewer.number;
    log("viewer " + std::to_string(viewer.number) + " owns resize");
}

void Holder::resize(Viewer& viewer, const nlohmann::json& op) {
    if (!state_.resize_owner) {
        state_.resize_owner = viewer.number;
        log("viewer " + std::to_string(viewer.number) + " owns resize");
    }
    if (state_.resize_owner != viewer.number) return;
    apply_resize_members(op, state_.cols, state_.rows);
    if (state_.terminal_open) {
        struct winsize size{};
        size.ws_col = static_cast<unsigned short>(state_.cols);
        size.ws_row = static_cast<unsigned short>(state_.rows);
        ::ioctl(state_.terminal, TIOCSWINSZ, &size);
    }
}

void Holder::input(Viewer& viewer, const std::vector<std::uint8_t>& payload) {
    if (viewer.role == ViewerRole::viewer) return refuse_role(viewer, "input", ViewerRole::driver);
    state_.attention = false;
    if (!state_.terminal_open || payload.empty()) return;
    // Input beyond what the terminal can have waiting is discarded rather than kept without bound.
    state_.terminal_input.send(state_.terminal, {std::span<const std::uint8_t>(payload)});
}

void Holder::kill_session(Viewer& viewer) {
    log("kill requested by " + describe_viewer(viewer));
    if (state_.lane) state_.lane->stop();
    if (state_.child > 0) {
        ::kill(-state_.child, SIGHUP);
        ::kill(state_.child, SIGHUP);
        sleep_fully(300);
        if (!state_.exit) {
            int status = 0;
            if (::waitpid(state_.child, &status, WNOHANG) == state_.child) {
                record_exit(status);
                shutdown_holder();
            }
            ::kill(state_.child, SIGKILL);
        }
    }
    shutdown_holder();
}

void Holder::agent_op(Viewer& viewer, const std::string& name, const nlohmann::json& op) {
    if (!state_.lane) return refuse_op(viewer, name, kNoLane);
    HolderLane& lane = *state_.lane;
    std::uint32_t number = viewer.number;
    if (name == "replay") {
        auto since = integer_member(op, "since").value_or(0);
        for (const auto& line : lane.kept_event_lines(since > 0 ? static_cast<std::uint64_t>(since) : 0))
            if (!send_frame(viewer, frame_kind::event, bytes_of(line))) break;
        return;
    }
    Result<void, std::string> outcome;
    if (name == "say") {
        std::string text = text_member(op, "text");
        if (text.empty()) return refuse_op(viewer, name, "say needs text");
        auto lines = lane.say(text);
        if (!lines) return refuse_op(viewer, name, lines.error());
        broadcast_event_lines(*lines);
    } else if (name == "answer") {
        if (text_member(op, "via") == "cli" && !state_.allow_cli_answers)
            return refuse_op(viewer, name,
                             "CLI answers are not allowed for this session (created without --allow-cli-answers)");
        if (text_member(op, "id").empty() || text_member(op, "answer").empty())
            return refuse_op(viewer, name, "answer needs id and answer");
        outcome = lane.answer(op);
    } else if (name == "set_mode") {
        outcome = lane.set_mode(text_member(op, "mode"));
        if (outcome) state_.mode = text_member(op, "mode");
    } else if (name == "set_model") {
        outcome = lane.set_model(text_member(op, "model"));
        if (outcome) state_.model = text_member(op, "model");
    } else if (name == "set_effort") {
        std::string effort = text_member(op, "effort");
        static constexpr std::array<const char*, 5> kEfforts = {"low", "medium", "high", "xhigh", "max"};
        bool listed = false;
        for (const char* word : kEfforts) listed = listed || effort == word;
        if (!listed) return refuse_op(viewer, name, "effort must be one of low|medium|high|xhigh|max");
        outcome = lane.set_effort(effort);
        if (outcome) state_.effort = effort;
    } else if (name == "interrupt") {
        outcome = lane.interrupt();
    }
    // The say broadcast may have dropped this very viewer.
    Viewer* still = find_viewer(number);
    if (!outcome) {
        if (still) refuse_op(*still, name, outcome.error());
        return;
    }
    log((still ? describe_viewer(*still) : "viewer " + std::to_string(number)) + " op " + name);
    write_record();
    broadcast_status();
}

}  // namespace quon
