/*
 * Builds the command lines for driving a pane and translates their outcome, but runs nothing
 * itself. screen, line, keys and close first ask driven whether the host can be addressed, then
 * choose by its kind and return steps that the caller must run in order, honouring each pause. The
 * caller passes the outcome to answer together with the operation, because a screen reads
 * differently from the rest.
 */
#include "VornCore/agents/TerminalCommands.h"

#include <cstdio>

namespace vorn::TerminalCommands {

namespace {

constexpr double kTypingPause = 0.25;

std::vector<std::string> tmux(const AgentHost& host, std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-S", host.socket});
    return args;
}

std::vector<std::string> kitty(const AgentHost& host, std::vector<std::string> args) {
    args.insert(args.begin(), {"kitty", "@", "--to", host.socket});
    return args;
}

std::string kittyMatch(const AgentHost& host) { return "id:" + host.pane; }

// WezTerm takes its socket from the environment rather than from an argument, so this returns a
// whole step where the tmux and kitty helpers return just the arguments.
Step wezterm(const AgentHost& host, std::vector<std::string> args, std::string input = {}) {
    args.insert(args.begin(), {"wezterm", "cli"});
    return {std::move(args), std::move(input), {{"WEZTERM_UNIX_SOCKET", host.socket}}, 0};
}

// tmux takes raw bytes as hexadecimal keys, so nothing of them is read as a key name.
std::vector<std::string> hexKeys(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> out;
    for (uint8_t b : bytes) {
        // Two hexadecimal digits and the terminating zero.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        out.emplace_back(hex);
    }
    return out;
}

// Both the socket and the pane are required: without them the command would carry an empty
// address.
bool driven(const AgentHost& host) {
    return (host.kind == AgentHost::Kind::tmux || host.kind == AgentHost::Kind::kitty ||
            host.kind == AgentHost::Kind::wezterm) &&
           !host.socket.empty() && !host.pane.empty();
}

std::string program(const AgentHost& host) {
    switch (host.kind) {
        case AgentHost::Kind::kitty: return "kitty";
        case AgentHost::Kind::wezterm: return "wezterm";
        default: return "tmux";
    }
}

}  // namespace

std::optional<Steps> screen(const AgentHost& host) {
    if (!driven(host)) return std::nullopt;
    switch (host.kind) {
        case AgentHost::Kind::tmux: return Steps{{tmux(host, {"capture-pane", "-p", "-t", host.pane}), {}, {}, 0}};
        case AgentHost::Kind::kitty:
            return Steps{{kitty(host, {"get-text", "--match", kittyMatch(host)}), {}, {}, 0}};
        // driven has already turned away the other kinds, so the default here and in the functions
        // below can only be WezTerm.
        default: return Steps{wezterm(host, {"get-text", "--pane-id", host.pane})};
    }
}

std::optional<Steps> line(const AgentHost& host, std::string_view text) {
    if (!driven(host)) return std::nullopt;
    switch (host.kind) {
        case AgentHost::Kind::tmux:
            // -l makes tmux type the text literally, so a text of "Enter" is not taken for the
            // key, and -- keeps a text with a leading dash from being read as an option. The
            // second step leaves out -l because there Enter must be a key name.
            return Steps{{tmux(host, {"send-keys", "-t", host.pane, "-l", "--", std::string(text)}), {}, {}, 0},
                         {tmux(host, {"send-keys", "-t", host.pane, "Enter"}), {}, {}, kTypingPause}};
        case AgentHost::Kind::kitty:
            // The text travels over standard input, so it needs no quoting as an argument. The
            // carriage return in the second step is what the Return key sends.
            return Steps{{kitty(host, {"send-text", "--match", kittyMatch(host), "--stdin"}), std::string(text), {}, 0},
                         {kitty(host, {"send-text", "--match", kittyMatch(host), "--stdin"}), "\r", {}, kTypingPause}};
        default: {
            // --no-paste sends the text as if typed; by default WezTerm would send it as a paste,
            // which a program can tell from typing.
            Step typed = wezterm(host, {"send-text", "--pane-id", host.pane, "--no-paste"}, std::string(text));
            Step enter = wezterm(host, {"send-text", "--pane-id", host.pane, "--no-paste"}, "\r");
            enter.pauseBefore = kTypingPause;
            return Steps{typed, enter};
        }
    }
}

std::optional<Steps> keys(const AgentHost& host, const std::vector<uint8_t>& bytes) {
    if (!driven(host)) return std::nullopt;
    // Built from the byte range, not from a C string, so zero bytes survive.
    const std::string raw(bytes.begin(), bytes.end());
    switch (host.kind) {
        case AgentHost::Kind::tmux: {
            // With -H each following argument is one byte in hexadecimal: 27 and 91 go out as "1b"
            // and "5b".
            std::vector<std::string> args = {"send-keys", "-t", host.pane, "-H"};
            for (auto& h : hexKeys(bytes)) args.push_back(std::move(h));
            return Steps{{tmux(host, args), {}, {}, 0}};
        }
        case AgentHost::Kind::kitty:
            return Steps{{kitty(host, {"send-text", "--match", kittyMatch(host), "--stdin"}), raw, {}, 0}};
        default: return Steps{wezterm(host, {"send-text", "--pane-id", host.pane, "--no-paste"}, raw)};
    }
}

std::optional<Steps> close(const AgentHost& host) {
    if (!driven(host)) return std::nullopt;
    switch (host.kind) {
        case AgentHost::Kind::tmux: return Steps{{tmux(host, {"kill-pane", "-t", host.pane}), {}, {}, 0}};
        case AgentHost::Kind::kitty:
            return Steps{{kitty(host, {"close-window", "--match", kittyMatch(host)}), {}, {}, 0}};
        default: return Steps{wezterm(host, {"kill-pane", "--pane-id", host.pane})};
    }
}

// The order of the tests matters: exit code and output say something only if the program started
// and finished in time, so those two failures are answered first, for the screen operation too.
std::string answer(const AgentHost& host, Operation operation, const Outcome& outcome) {
    if (!outcome.launched) return program(host) + " not found";
    if (outcome.timedOut) return "no answer from " + program(host);
    if (operation == Operation::screen) return outcome.exitCode == 0 ? outcome.standardOutput : std::string();
    if (outcome.exitCode == 0) return "ok";
    // kitty calls the addressed unit a window; tmux and WezTerm call it a pane.
    return host.kind == AgentHost::Kind::kitty ? "no window" : "no pane";
}

}  // namespace vorn::TerminalCommands
