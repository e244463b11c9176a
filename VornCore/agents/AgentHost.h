#pragma once
// Where an agent process runs: inside a holder session, in a Terminal tab, in an iTerm2 session, in a
// pane of tmux, a kitty window or a WezTerm pane, or somewhere the application cannot drive. Finding
// it walks the process tree through facts the caller supplies, so the walk is the same for the real
// process table and for a scripted one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorn {

struct AgentHost {
    enum class Kind { holder, terminal, iterm, tmux, kitty, wezterm, other };
    Kind kind = Kind::other;
    // holder: the session id; terminal, iterm, tmux, kitty and wezterm: the tty path ("/dev/…");
    // other: the name of the program it runs under, "unknown" or "no tty".
    std::string text;
    // tmux, kitty and wezterm: the address of the program's control socket (tmux's socket path,
    // kitty's "unix:…" listen address, WezTerm's socket path) and the pane or window id in it.
    std::string socket;
    std::string pane;
    bool operator==(const AgentHost&) const = default;

    static AgentHost holder(std::string id) { return {Kind::holder, std::move(id), {}, {}}; }
    static AgentHost terminal(std::string tty) { return {Kind::terminal, std::move(tty), {}, {}}; }
    static AgentHost iterm(std::string tty) { return {Kind::iterm, std::move(tty), {}, {}}; }
    static AgentHost tmux(std::string tty, std::string socket, std::string pane) {
        return {Kind::tmux, std::move(tty), std::move(socket), std::move(pane)};
    }
    static AgentHost kitty(std::string tty, std::string socket, std::string window) {
        return {Kind::kitty, std::move(tty), std::move(socket), std::move(window)};
    }
    static AgentHost wezterm(std::string tty, std::string socket, std::string pane) {
        return {Kind::wezterm, std::move(tty), std::move(socket), std::move(pane)};
    }
    static AgentHost other(std::string what) { return {Kind::other, std::move(what), {}, {}}; }

    // Reached through the terminal program it runs in (a script or a remote-control command).
    bool inTerminalProgram() const { return kind != Kind::holder && kind != Kind::other; }

    // What the walk asks about a process.
    struct ProcessFacts {
        std::function<std::optional<std::string>(int32_t pid)> holdingID;       // holder session of a child
        std::function<std::optional<std::string>(int32_t pid)> controllingTTY;  // "/dev/…"
        std::function<int32_t(int32_t pid)> parent;                              // 1 when unknown
        std::function<std::string(int32_t pid)> executablePath;                  // empty when unknown
        // One variable of the process's environment; none when unset or unreadable (may be empty:
        // nothing is known of environments).
        std::function<std::optional<std::string>(int32_t pid, const std::string& name)> environment;
    };

    // A given holder id wins; then a holder whose record names the process; then, for a process
    // with a terminal, the first Terminal or iTerm2 program among the process and its ancestors
    // (at most 12 looked at). On the way, the first ancestor outside the agent's terminal is the
    // program that owns that terminal: tmux, kitty or WezTerm when the agent's environment names
    // its pane and the program's control socket. Else `other` with the owner's program name, or
    // the parent's when no owner was seen.
    static AgentHost find(int32_t pid, const std::optional<std::string>& holderID, const ProcessFacts& facts);
};

}  // namespace vorn
