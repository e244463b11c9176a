#pragma once
// What a lane client takes from the frames of one read: the session event lines, the refusal texts
// and the last granted role, plus the texts of its own refusals and of a remote server's refusal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/agents/LobbyRole.h"
#include "VornCore/agents/TermZera.h"

namespace vorn::LaneReplies {

struct Read {
    std::vector<std::string> events;    // 'e' payloads, UTF-8 repaired
    std::vector<std::string> refusals;  // "<of> refused: <reason>", in order
    std::optional<LobbyRole> role;      // from the last "granted" with a known role name
    bool empty() const { return events.empty() && refusals.empty() && !role; }
};

Read read(const std::vector<TermZera::Frame>& frames);
// "<of> refused: <reason>", with "op" and "no reason" for missing members; values as text.
std::string refusalText(const nlohmann::json& reply);
// The text of a remote lane's own refusal to send an op without a writing role.
std::string localRefusal(const nlohmann::json& op, std::optional<LobbyRole> role, std::string_view host);
// A remote server's plain {"error": "…"} answer, when the first bytes of a remote lane are one.
std::optional<std::string> remoteError(std::string_view bytes);

}  // namespace vorn::LaneReplies
