#include "VornCore/agents/AgentHost.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// The last non-empty "/"-separated part of a path; empty for an empty path.
std::string programName(const std::string& path) {
    auto pieces = UnicodeText::split(path, '/', false);
    return pieces.empty() ? std::string() : std::string(pieces.back());
}

// The pane of a terminal program with remote control, as the agent's environment names it: tmux
// sets TMUX ("socket,server pid,session") and TMUX_PANE in every pane; kitty sets KITTY_WINDOW_ID,
// and KITTY_LISTEN_ON only when its control socket is on; WezTerm sets WEZTERM_PANE and
// WEZTERM_UNIX_SOCKET. None for any other program, or when a variable is missing.
std::optional<AgentHost> remoteControlled(const std::string& program, int32_t agent, const std::string& tty,
                                          const AgentHost::ProcessFacts& facts) {
    if (!facts.environment) return std::nullopt;
    auto both = [&](const char* socketName, const char* paneName)
        -> std::optional<std::pair<std::string, std::string>> {
        auto socket = facts.environment(agent, socketName);
        auto pane = facts.environment(agent, paneName);
        if (!socket || !pane || socket->empty() || pane->empty()) return std::nullopt;
        return std::make_pair(*socket, *pane);
    };
    if (program == "tmux") {
        auto found = both("TMUX", "TMUX_PANE");
        if (!found) return std::nullopt;
        const std::string socket = found->first.substr(0, found->first.find(','));
        if (socket.empty()) return std::nullopt;
        return AgentHost::tmux(tty, socket, found->second);
    }
    if (program == "kitty") {
        auto found = both("KITTY_LISTEN_ON", "KITTY_WINDOW_ID");
        if (!found) return std::nullopt;
        return AgentHost::kitty(tty, found->first, found->second);
    }
    if (program == "wezterm-gui" || program == "wezterm-mux-server" || program == "wezterm") {
        auto found = both("WEZTERM_UNIX_SOCKET", "WEZTERM_PANE");
        if (!found) return std::nullopt;
        return AgentHost::wezterm(tty, found->first, found->second);
    }
    return std::nullopt;
}

}  // namespace

AgentHost AgentHost::find(int32_t pid, const std::optional<std::string>& holderID, const ProcessFacts& facts) {
    if (holderID) return holder(*holderID);
    if (auto id = facts.holdingID(pid)) return holder(*id);
    auto tty = facts.controllingTTY(pid);
    if (!tty) return other("no tty");
    // The first ancestor whose terminal is not the agent's owns that terminal (tmux's server, kitty,
    // xterm): only it can reach the agent's screen, so a terminal program further up (the one tmux
    // itself was started in) is not the agent's.
    std::string owner;
    bool ownerSeen = false;
    int32_t current = pid;
    for (int step = 0; step < 12; ++step) {
        if (current > 1) {
            std::string path = facts.executablePath(current);
            if (path.find("/Terminal.app/") != std::string::npos) return terminal(*tty);
            if (path.find("iTerm") != std::string::npos) return iterm(*tty);
            if (!ownerSeen && current != pid && facts.controllingTTY(current) != tty) {
                ownerSeen = true;
                owner = programName(path);
                if (auto host = remoteControlled(owner, pid, *tty, facts)) return *host;
            }
        }
        current = facts.parent(current);
    }
    if (!owner.empty()) return other(owner);
    const std::string parentName = programName(facts.executablePath(facts.parent(pid)));
    return other(parentName.empty() ? std::string("unknown") : parentName);
}

}  // namespace vorn
