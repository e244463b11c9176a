#pragma once
// The codex dialect: the JSON-RPC messages of `codex app-server` (notifications, approval requests and
// the responses to the lane's requests) and the lines of codex's non-interactive JSON output (a
// "type" with a full stop in it) as session events.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/translators/LaneDialect.h"

namespace quon {

// The camel-case token counts of an app-server usage object; all 0 for anything but an object. Codex
// counts the cached tokens inside its input tokens; the input count given here leaves them out, as
// claude's does, so that input and cache read add up to the prompt.
Usage read_codex_usage(const nlohmann::json& value);
// The snake-case token counts of an exec line's "usage", read the same way.
Usage read_codex_usage_snake(const nlohmann::json& value);

class CodexDialect final : public LaneDialect {
public:
    // `cwd`: the lane's working directory, until a thread object reports its own.
    explicit CodexDialect(std::string cwd);

    AgentKind kind() const override { return AgentKind::codex; }
    LaneState state() const override { return state_; }
    const std::string& vendor_session_id() const override { return vendor_session_id_; }
    void vendor_exited() override;

    const std::string& model() const { return model_; }
    const std::string& cwd() const { return cwd_; }
    const Usage& last_usage() const { return last_usage_; }
    // Open approval requests: request id (as the prompt shows it) to item id.
    const std::map<std::string, std::string>& pending_approvals() const { return pending_approvals_; }

private:
    using Stamp = std::optional<std::string>;
    struct ToolItem {
        std::string name;
        std::string output;  // collected from output deltas
    };

    void translate_value(std::string_view line, const nlohmann::json& value, Events& out) override;  // translate_codex_message
    void add(Events& out, const Stamp& ts, AgentEvent event, std::optional<PromptAttachment> prompt = std::nullopt) const;
    void response(const nlohmann::json& message, const Stamp& ts, Events& out);
    void approval_request(const nlohmann::json& message, const std::string& method, const Stamp& ts, Events& out);
    void method(const nlohmann::json& message, const std::string& method, const Stamp& ts, Events& out);
    void item_started(const nlohmann::json* item, const Stamp& ts, Events& out);
    void item_completed(const nlohmann::json* item, const Stamp& ts, Events& out);
    void apply_thread(const nlohmann::json* thread);
    // codex_session_start: the session start, once in the life of the lane.
    void session_start(const Stamp& ts, Events& out);
    // codex_turn_result: the turn_complete of a finished turn; sets the state first.
    void turn_result(const Stamp& ts, StopReason stop, Events& out);
    // The lines of codex's non-interactive JSON output.
    void exec_line(const nlohmann::json& line, const std::string& type, Events& out);
    void exec_item_started(const nlohmann::json* item, Events& out);
    void exec_item_completed(const nlohmann::json* item, Events& out);

    std::string vendor_session_id_;
    std::string cwd_;
    std::string model_;
    std::unordered_map<std::string, ToolItem> tool_items_;
    std::map<std::string, std::string> pending_approvals_;
    Usage last_usage_;
    bool session_started_ = false;
    bool partial_ = false;
    LaneState state_ = LaneState::IDLE;
};

}  // namespace quon
