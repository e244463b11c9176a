/*
 * Picks one reason text by testing the host first, then the status, then the background work; the
 * first match wins.
 */
#include "VornCore/desk/MoveBlocker.h"

namespace vorn::MoveBlocker {

std::optional<std::string> reason(const AgentHost& host, const std::string& status, size_t backgroundWork) {
    switch (host.kind) {
        case AgentHost::Kind::holder: return "already in Vorn";
        case AgentHost::Kind::other: return host.text + " can't be driven from Vorn";
        case AgentHost::Kind::terminal:
        case AgentHost::Kind::iterm:
        case AgentHost::Kind::tmux:
        case AgentHost::Kind::kitty:
        case AgentHost::Kind::wezterm: break;
    }
    // The host kinds that break reach this point. Status outranks tasks: "busy" with 2 tasks gives
    // "working".
    if (status == "busy") return "working";
    if (status == "waiting") return "blocked on you";
    if (backgroundWork > 0) return std::to_string(backgroundWork) + " background task(s) running";
    return std::nullopt;
}

}  // namespace vorn::MoveBlocker
