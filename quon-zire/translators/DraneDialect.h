#pragma once
// The Drane dialect: Drane's tool already writes session events, so each line is read back as an
// event, stamped again for this holder, and followed for the lane state and the one open prompt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quon-zire/translators/LaneDialect.h"

namespace quon {

class DraneDialect final : public LaneDialect {
public:
    // `placeholder_id`: the lane's "quon-" identifier, shown until a line reports Drane's session.
    explicit DraneDialect(std::string placeholder_id);

    AgentKind kind() const override { return AgentKind::drane; }
    LaneState state() const override { return state_; }
    const std::string& vendor_session_id() const override { return vendor_session_id_; }
    void vendor_exited() override;

    // The id of the permission prompt the tool waits on.
    const std::optional<std::string>& pending_request() const { return pending_request_; }

private:
    void translate_value(std::string_view line, const nlohmann::json& value, Events& out) override;  // translate_drane_line

    std::string vendor_session_id_;
    std::optional<std::string> pending_request_;
    LaneState state_ = LaneState::IDLE;
};

}  // namespace quon
