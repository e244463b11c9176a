#pragma once
// The claude dialect: claude's stream-json output (partial messages, replayed user messages and
// permission requests through control requests) as session events.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/translators/LaneDialect.h"

namespace quon {

class ClaudeDialect final : public LaneDialect {
public:
    AgentKind kind() const override { return AgentKind::claude; }
    LaneState state() const override { return state_; }
    const std::string& vendor_session_id() const override { return vendor_session_id_; }
    void vendor_exited() override;

    // The model last reported by an init line or an assistant message.
    const std::string& model() const { return model_; }
    // Open permission requests: control request id to tool-use id.
    const std::map<std::string, std::string>& pending_requests() const { return pending_requests_; }
    // Set once claude has sent a partial text or thinking delta; whole messages then repeat them.
    bool partial() const { return partial_; }

private:
    void translate_value(std::string_view line, const nlohmann::json& value, Events& out) override;  // translate_claude_line
    void add(Events& out, const std::optional<std::string>& ts, AgentEvent event,
             std::optional<PromptAttachment> prompt = std::nullopt) const;
    void stream_event(const nlohmann::json& line, const std::optional<std::string>& ts, Events& out);
    void control_request(const nlohmann::json& line, const std::optional<std::string>& ts, Events& out);
    void control_response(const nlohmann::json& line);
    void rate_limit_event(const nlohmann::json& line, const std::optional<std::string>& ts, Events& out);
    void user(const nlohmann::json& line, const std::optional<std::string>& ts, Events& out);
    void system(const nlohmann::json& line, const std::optional<std::string>& ts, Events& out);
    void assistant(const nlohmann::json& line, const std::optional<std::string>& ts, Events& out);
    // claude_turn_result: the turn_complete of a "result" line (or of a line carrying "duration_api_ms").
    TranslatedEvent turn_result(const nlohmann::json& line, const std::optional<std::string>& ts);
    void forget_requests_for(const std::string& tool_use_id);

    std::string vendor_session_id_;
    std::string model_;
    std::unordered_map<std::string, std::string> tool_names_;  // tool-use id to tool name
    std::map<std::string, std::string> pending_requests_;
    // The session and folder of the last session start: claude writes its init line at every turn of
    // one session, and the session starts once.
    std::optional<std::pair<std::string, std::string>> started_;
    // The process's running total cost as its last result line reported it; a turn costs the growth.
    std::optional<double> total_cost_;
    bool partial_ = false;
    LaneState state_ = LaneState::IDLE;
};

}  // namespace quon
