// The viewer ops a lane carries out: turns, answers to prompts, settings and interrupts.
#include <algorithm>
#include <cstdint>

#include "quon-zire/lanes/AgentLane.h"
#include "quon-zire/lanes/LaneReplies.h"

namespace quon {
namespace {

// A missing key and a value that is not text both give an empty string, so answer needs no
// separate checks.
std::string text_of(const nlohmann::json& op, const char* key) {
    auto found = op.find(key);
    return found != op.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string AgentLane::send_control_request(const std::string& subtype, nlohmann::json request) {
    // The counter runs on across restarts of the process, so an id is not reused within the lane:
    // "quon-1", "quon-2" and so on.
    std::string id = "quon-" + std::to_string(++control_seq_);
    request["subtype"] = subtype;
    write_json_line({{"type", "control_request"}, {"request_id", id}, {"request", std::move(request)}});
    return id;
}

bool AgentLane::send_codex_request(const std::string& method, nlohmann::json params) {
    return write_json_line({{"jsonrpc", "2.0"}, {"id", rpc_seq_++}, {"method", method}, {"params", std::move(params)}});
}

// Needs a thread id, so both callers, say and emit, first check that the dialect has one.
bool AgentLane::start_codex_turn(const std::string& prompt) {
    nlohmann::json input = nlohmann::json::array({{{"type", "text"}, {"text", prompt}}});
    return send_codex_request("turn/start", {{"threadId", dialect_->vendor_session_id()}, {"input", std::move(input)}});
}

Result<std::vector<std::string>, std::string> AgentLane::say(const std::string& text) {
    std::vector<std::string> lines;
    if (per_turn()) {
        if (child_) {
            // The dialect may have seen the turn end while the process is not yet collected. stop
            // clears that process away, since start refuses while child_ is set.
            if (dialect_->state() != LaneState::EXITED) return unexpected(std::string("a turn is still running"));
            stop();
        }
        if (auto started = start(text); !started) return unexpected(started.error());
        // Emitted only after a successful start, so a prompt that never ran leaves no event. The
        // line is returned for the caller to send.
        if (kind_ == AgentKind::grok) lines.push_back(emit(holder_event(UserMessage{text})));
        return lines;
    }
    // A claude or codex process that has ended is started again here, with the resume id if there
    // is one, so the conversation goes on.
    if (!child_) {
        if (auto started = start(std::nullopt); !started) return unexpected(started.error());
    }
    if (kind_ == AgentKind::claude) {
        nlohmann::json content = nlohmann::json::array({{{"type", "text"}, {"text", text}}});
        if (!write_json_line({{"type", "user"}, {"message", {{"role", "user"}, {"content", std::move(content)}}}}))
            return unexpected(std::string("could not write the turn"));
        return lines;
    }
    // The thread id arrives only in codex's output, after start has returned. emit sends the
    // queued text on SessionStart.
    if (dialect_->vendor_session_id().empty()) {
        queued_prompt_ = text;  // sent when the thread has started; the newest prompt wins
        return lines;
    }
    if (!start_codex_turn(text)) return unexpected(std::string("could not write the turn"));
    return lines;
}

Result<void, std::string> AgentLane::answer(const nlohmann::json& op) {
    std::string id = text_of(op, "id");
    std::string answer = text_of(op, "answer");
    auto prompt = std::find_if(pending_.begin(), pending_.end(),
                               [&](const PromptAttachment& p) { return p.request_id == id; });
    // An answered prompt is erased below, so a second answer to the same id is refused here.
    if (prompt == pending_.end()) return unexpected("no pending prompt " + id);
    const std::string kCannot = "the lane could not deliver the answer";
    bool written = false;
    switch (kind_) {
    case AgentKind::codex: {
        // The id kept with the prompt is preferred; otherwise the text is converted, so "7" goes
        // back as the number 7.
        nlohmann::json reply = prompt->reply_id ? *prompt->reply_id : codex_reply_id(id);
        written = write_json_line({{"jsonrpc", "2.0"}, {"id", std::move(reply)}, {"result", {{"decision", answer}}}});
        break;
    }
    case AgentKind::claude: {
        nlohmann::json inner;
        // A question is always allowed, and the viewer's choice travels inside the updated input.
        // Without an input from the viewer, the one kept with the prompt is used.
        if (prompt->kind == PendingKind::question) {
            nlohmann::json input = op.contains("updatedInput") ? op["updatedInput"] : prompt->suggestions;
            inner = {{"behavior", "allow"}, {"updatedInput", question_input(std::move(input), answer)}};
        } else {
            // Only the exact word "allow" allows; any other answer, even an empty one, denies.
            bool allow = answer == "allow";
            inner = {{"behavior", allow ? "allow" : "deny"}};
            if (op.contains("updatedInput")) inner["updatedInput"] = op["updatedInput"];
            if (!allow) inner["message"] = op.contains("message") ? op["message"] : nlohmann::json("denied by the viewer");
        }
        written = write_json_line({{"type", "control_response"},
                                   {"response", {{"subtype", "success"}, {"request_id", id}, {"response", inner}}}});
        break;
    }
    case AgentKind::drane: {
        nlohmann::json reply = {{"type", "permission_prompt_response"}, {"id", id}, {"response", answer}};
        if (op.contains("pattern")) reply["pattern"] = op["pattern"];
        written = write_json_line(reply);
        break;
    }
    case AgentKind::grok: return unexpected(kCannot);
    }
    if (!written) return unexpected(kCannot);
    // Erased only after the write succeeded, so that a failed answer can be given again. The
    // iterator is still valid because write_json_line does not touch pending_.
    pending_.erase(prompt);
    return {};
}

// Common gate of the three settings: refuses other kinds and a lane without a process. Nothing is
// stored for a later start, and success does not wait for claude's reply.
Result<void, std::string> AgentLane::claude_control(const char* op, const std::string& subtype,
                                                    nlohmann::json request) {
    if (kind_ != AgentKind::claude) return unexpected(std::string(op) + " is not routed for " + kind_word());
    if (!child_) return unexpected(std::string("no claude process yet; say something first"));
    send_control_request(subtype, std::move(request));
    return {};
}

Result<void, std::string> AgentLane::set_mode(const std::string& mode) {
    return claude_control("set_mode", "set_permission_mode", {{"mode", mode}});
}

Result<void, std::string> AgentLane::set_model(const std::string& model) {
    return claude_control("set_model", "set_model", {{"model", model}});
}

Result<void, std::string> AgentLane::set_effort(const std::string& effort) {
    return claude_control("set_effort", "apply_flag_settings", {{"settings", {{"effortLevel", effort}}}});
}

Result<void, std::string> AgentLane::interrupt() {
    const std::string kNoTurn = "no turn is running";
    LaneState state = dialect_->state();
    if (per_turn()) {
        if (!child_ || state == LaneState::EXITED) return unexpected(kNoTurn);
        if (!child_->interrupt()) return unexpected("SIGINT to " + std::to_string(child_->pid()) + " failed");
        // Set only once the signal was sent; check_exit then reports the exit as a cancelled turn.
        interrupted_ = true;
        return {};
    }
    // An open prompt counts as a running turn even if the dialect is idle, in line with
    // agent_state.
    if (!child_ || (pending_.empty() && (state == LaneState::IDLE || state == LaneState::EXITED)))
        return unexpected(kNoTurn);
    if (kind_ == AgentKind::claude) {
        send_control_request("interrupt", nlohmann::json::object());
        return {};
    }
    // take_line learns the id from "turn/started", so between sending a turn and that message
    // there is nothing to name in the request.
    if (!turn_id_) return unexpected(std::string("codex has not reported the running turn's id yet"));
    if (!send_codex_request("turn/interrupt", {{"threadId", dialect_->vendor_session_id()}, {"turnId", *turn_id_}}))
        return unexpected(std::string("could not write turn/interrupt"));
    return {};
}

}  // namespace quon
