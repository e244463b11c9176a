#pragma once
// The grok dialect: the streaming-json lines of grok's per-turn processes as session events. Grok asks
// no permissions on this channel, so the dialect opens no prompts and is never BLOCKED.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/translators/LaneDialect.h"

namespace quon {

// The usage object of a grok "usage" or "end" line; all 0 for anything but an object.
Usage read_grok_usage(const nlohmann::json& value);

class GrokDialect final : public LaneDialect {
public:
    // `placeholder_id`: the lane's "quon-" identifier, shown until grok reports its session.
    // `cwd`: the lane's working directory, for the session start event.
    GrokDialect(std::string placeholder_id, std::string cwd);

    AgentKind kind() const override { return AgentKind::grok; }
    LaneState state() const override { return state_; }
    const std::string& vendor_session_id() const override { return vendor_session_id_; }
    void vendor_exited() override {}  // grok holds no requests open

    const std::string& model() const { return model_; }
    const Usage& last_usage() const { return last_usage_; }
    // Tool calls announced and not yet finished: call id to tool name.
    const std::unordered_map<std::string, std::string>& tool_names() const { return tool_names_; }

private:
    void translate_value(std::string_view line, const nlohmann::json& value, Events& out) override;  // translate_grok_line
    void add(Events& out, AgentEvent event) const;
    void tool_call_update(const nlohmann::json& line, Events& out);
    void end(const nlohmann::json& line, Events& out);

    std::string vendor_session_id_;
    std::string cwd_;
    std::string model_;
    std::unordered_map<std::string, std::string> tool_names_;
    Usage last_usage_;
    bool started_ = false;
    LaneState state_ = LaneState::IDLE;
};

}  // namespace quon
