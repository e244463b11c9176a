// The viewer ops: role checks, refusals, hello, focus, resize, input, kill and the agent ops.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "quon-zire/holder/FirstViewerWait.h"
#include "quon-zire/holder/Holder.h"
#include "quon-zire/holder/SessionRecord.h"

namespace quon {
namespace {

constexpr const char* kNoLane = "this session has no agent lane";

// One op a viewer may send: the role it needs (none: no check at all), whether it needs an agent
// lane, and its handler.
struct HolderOp {
    std::string_view name;
    std::optional<ViewerRole> needed;
    bool agent = false;
    void (Holder::*handler)(Viewer&, const nlohmann::json&) = nullptr;
};

}  // namespace

// The one list of the holder's ops. "hello" is handled before any role check.
struct HolderOpTable {
    static const std::array<HolderOp, 11>& ops();
};

const std::array<HolderOp, 11>& HolderOpTable::ops() {
    static const std::array<HolderOp, 11> kOps = {{
        {"kill", ViewerRole::owner, false, &Holder::kill_session},
        {"focus", ViewerRole::driver, false, &Holder::focus},
        {"resize", ViewerRole::driver, false, &Holder::resize},
        {"say", ViewerRole::driver, true, &Holder::say},
        {"answer", ViewerRole::answerer, true, &Holder::answer},
        {"replay", std::nullopt, true, &Holder::replay},
        {"set_mode", ViewerRole::driver, true, &Holder::set_mode},
        {"set_model", ViewerRole::driver, true, &Holder::set_model},
        {"set_effort", ViewerRole::driver, true, &Holder::set_effort},
        {"interrupt", ViewerRole::driver, true, &Holder::interrupt},
        {"quiet", std::nullopt, false, &Holder::quiet},
    }};
    return kOps;
}

namespace {

const HolderOp* find_op(const std::string& name) {
    for (const HolderOp& op : HolderOpTable::ops())
        if (op.name == name) return &op;
    return nullptr;
}

// Waits up to `limit` for `child` to end and reaps it: its wait status, or nothing while it still
// runs. The wait ends as the child does (its pidfd turns readable), not when some fixed time is up.
std::optional<int> reap_within(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    std::optional<int> ended;
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == child) {
            ended = status;
            break;
        }
        if (got < 0 && errno != EINTR) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd entry{fd, POLLIN, 0};
        // Without a pidfd (an old kernel) the child is looked at again every 10 ms.
        ::poll(fd >= 0 ? &entry : nullptr, fd >= 0 ? 1 : 0, fd >= 0 ? static_cast<int>(left.count()) : 10);
    }
    if (fd >= 0) ::close(fd);
    return ended;
}

}  // namespace

void Holder::handle_op(Viewer& viewer, std::span<const FrameView> frames) {
    for (const FrameView& frame : frames) {
        if (viewer.gone || viewer.closing) return;  // dropped or refused by an earlier frame of this batch
        if (frame.kind == frame_kind::input) {
            input(viewer, frame.payload);
        } else if (frame.kind == frame_kind::json) {
            auto op = nlohmann::json::parse(frame.payload.begin(), frame.payload.end(), nullptr, false);
            if (op.is_object()) handle_json_op(viewer, op);
        }
    }
}

void Holder::handle_early_frames(std::uint32_t number, const std::vector<HolderFrame>& frames) {
    std::vector<FrameView> views;
    views.reserve(frames.size());
    for (const HolderFrame& frame : frames) views.push_back(FrameView{frame.kind, frame.payload});
    if (Viewer* viewer = find_viewer(number)) handle_op(*viewer, views);
}

void Holder::handle_json_op(Viewer& viewer, const nlohmann::json& op) {
    std::string name = text_member(op, "op");
    if (name == "hello") return hello(viewer, op);
    const HolderOp* entry = find_op(name);
    // Any other op (also a missing one) needs a driver, and is then ignored without a reply.
    std::optional<ViewerRole> needed = entry ? entry->needed : std::optional<ViewerRole>(ViewerRole::driver);
    if (needed && !role_at_least(viewer.role, *needed)) return refuse_role(viewer, name, *needed);
    if (!entry) return;
    if (entry->agent && !state_.lane) return refuse_op(viewer, name, kNoLane);
    (this->*entry->handler)(viewer, op);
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
    if (!viewer.gone && !send_bytes(viewer, encode_json_frame(reply))) drop_viewer(viewer, "reply failed");
}

void Holder::hello(Viewer& viewer, const nlohmann::json& op) {
    if (viewer.role != ViewerRole::legacy) return log(describe_viewer(viewer) + " second hello ignored");
    declare_viewer(viewer, op);
    if (!admit_declared(viewer)) return;
    if (viewer.role == ViewerRole::viewer) hand_on_resize(viewer.number);
    if (viewer.read_only) log("viewer " + std::to_string(viewer.number) + " is read-only");
    else log(describe_viewer(viewer) + " declared");
    write_record();
    broadcast_status();
}

// Any viewer may ask to hear less; it still gets every status that tells something new.
void Holder::quiet(Viewer& viewer, const nlohmann::json&) { viewer.quiet = true; }

void Holder::focus(Viewer& viewer, const nlohmann::json&) {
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

void Holder::input(Viewer& viewer, std::span<const std::uint8_t> payload) {
    if (viewer.role == ViewerRole::viewer) return refuse_role(viewer, "input", ViewerRole::driver);
    state_.attention = false;
    if (!state_.terminal_open || payload.empty()) return;
    // Input beyond what the terminal can have waiting is discarded rather than kept without bound,
    // and the log says so: keystrokes that never arrived are otherwise a mystery.
    if (!state_.terminal_input.send(state_.terminal, {payload}))
        log(describe_viewer(viewer) + " input of " + std::to_string(payload.size()) +
            " bytes discarded: the terminal has " + std::to_string(state_.terminal_input.size()) +
            " bytes waiting");
}

void Holder::kill_session(Viewer& viewer, const nlohmann::json&) {
    log("kill requested by " + describe_viewer(viewer));
    end_session();
}

void Holder::end_session() {
    if (state_.lane) state_.lane->stop();
    if (state_.child > 0) {
        ::kill(-state_.child, SIGHUP);
        ::kill(state_.child, SIGHUP);
        // A program gets 300 ms to end on the hang-up; one that outlives them is killed. Either way
        // its end is collected and logged before the holder goes, so the session's log tells it.
        if (!state_.exit) {
            auto status = reap_within(state_.child, std::chrono::milliseconds(300));
            if (!status) {
                ::kill(state_.child, SIGKILL);
                status = reap_within(state_.child, std::chrono::seconds(5));
            }
            if (status) record_exit(*status);
        }
    }
    shutdown_holder();
}

// ---- agent ops: reached only when the session has a lane

void Holder::replay(Viewer& viewer, const nlohmann::json& op) {
    auto since = integer_member(op, "since").value_or(0);
    viewer.replay_after = since > 0 ? static_cast<std::uint64_t>(since) : 0;
    feed_replay(viewer);
}

void Holder::say(Viewer& viewer, const nlohmann::json& op) {
    std::string text = text_member(op, "text");
    if (text.empty()) return refuse_op(viewer, "say", "say needs text");
    auto lines = state_.lane->say(text);
    if (!lines) return refuse_op(viewer, "say", lines.error());
    broadcast_event_lines(*lines);
    finish_agent_op(viewer, "say", {});
}

void Holder::answer(Viewer& viewer, const nlohmann::json& op) {
    if (text_member(op, "via") == "cli" && !state_.allow_cli_answers)
        return refuse_op(viewer, "answer",
                         "CLI answers are not allowed for this session (created without --allow-cli-answers)");
    if (text_member(op, "id").empty() || text_member(op, "answer").empty())
        return refuse_op(viewer, "answer", "answer needs id and answer");
    finish_agent_op(viewer, "answer", state_.lane->answer(op));
}

void Holder::set_mode(Viewer& viewer, const nlohmann::json& op) {
    std::string mode = text_member(op, "mode");
    auto outcome = state_.lane->set_mode(mode);
    if (outcome) state_.mode = mode;
    finish_agent_op(viewer, "set_mode", outcome);
}

void Holder::set_model(Viewer& viewer, const nlohmann::json& op) {
    std::string model = text_member(op, "model");
    auto outcome = state_.lane->set_model(model);
    if (outcome) state_.model = model;
    finish_agent_op(viewer, "set_model", outcome);
}

void Holder::set_effort(Viewer& viewer, const nlohmann::json& op) {
    static constexpr std::array<std::string_view, 5> kEfforts = {"low", "medium", "high", "xhigh", "max"};
    std::string effort = text_member(op, "effort");
    if (std::find(kEfforts.begin(), kEfforts.end(), effort) == kEfforts.end())
        return refuse_op(viewer, "set_effort", "effort must be one of low|medium|high|xhigh|max");
    auto outcome = state_.lane->set_effort(effort);
    if (outcome) state_.effort = effort;
    finish_agent_op(viewer, "set_effort", outcome);
}

void Holder::interrupt(Viewer& viewer, const nlohmann::json&) {
    finish_agent_op(viewer, "interrupt", state_.lane->interrupt());
}

void Holder::finish_agent_op(Viewer& viewer, const std::string& name, const Result<void, std::string>& outcome) {
    if (!outcome) return refuse_op(viewer, name, outcome.error());
    log(describe_viewer(viewer) + " op " + name);
    write_record();
    broadcast_status();
}

}  // namespace quon
