#pragma once
// Where an agent process runs: inside a holder session, in a Terminal tab, in an iTerm2 session, or
// somewhere the application cannot drive. Finding it walks the process tree through facts the
// caller supplies, so the walk is the same for the real process table and for a scripted one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorn {

struct AgentHost {
    enum class Kind { holder, terminal, iterm, other };
    Kind kind = Kind::other;
    // holder: the session id; terminal and iterm: the tty path ("/dev/…"); other: the parent's
    // program name, "unknown" or "no tty".
    std::string text;
    bool operator==(const AgentHost&) const = default;

    static AgentHost holder(std::string id) { return {Kind::holder, std::move(id)}; }
    static AgentHost terminal(std::string tty) { return {Kind::terminal, std::move(tty)}; }
    static AgentHost iterm(std::string tty) { return {Kind::iterm, std::move(tty)}; }
    static AgentHost other(std::string what) { return {Kind::other, std::move(what)}; }

    // What the walk asks about a process.
    struct ProcessFacts {
        std::function<std::optional<std::string>(int32_t pid)> holdingID;       // holder session of a child
        std::function<std::optional<std::string>(int32_t pid)> controllingTTY;  // "/dev/…"
        std::function<int32_t(int32_t pid)> parent;                              // 1 when unknown
        std::function<std::string(int32_t pid)> executablePath;                  // empty when unknown
    };

    // A given holder id wins; then a holder whose record names the process; then, for a process
    // with a terminal, the first Terminal or iTerm2 program among the process and its ancestors
    // (at most 12 looked at); else `other` with the parent's program name.
    static AgentHost find(int32_t pid, const std::optional<std::string>& holderID, const ProcessFacts& facts);
};

}  // namespace vorn
