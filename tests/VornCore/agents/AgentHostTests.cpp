// Finding where an agent runs, over a scripted process tree.
#include <gtest/gtest.h>

#include <map>

#include "VornCore/agents/AgentHost.h"

namespace vorn {
namespace {

// One row of the scripted process table. The environment defaults to empty so that rows can leave
// it out.
struct Proc {
    int32_t parent;
    std::string exe;
    std::optional<std::string> tty;
    std::map<std::string, std::string> environment = {};
};

// Turns the table into the lookups that AgentHost::find asks, listed in the order of the
// ProcessFacts fields. Each lambda holds its own copy, so the facts outlive the arguments. A
// process outside the table has no terminal, parent 1, an empty path and no variables. Holders are
// a separate map, so a process can have a record without a row.
AgentHost::ProcessFacts factsOf(const std::map<int32_t, Proc>& table, std::map<int32_t, std::string> holders = {}) {
    return {
        [holders](int32_t pid) -> std::optional<std::string> {
            auto it = holders.find(pid);
            return it == holders.end() ? std::nullopt : std::optional(it->second);
        },
        [table](int32_t pid) { return table.count(pid) ? table.at(pid).tty : std::nullopt; },
        [table](int32_t pid) { return table.count(pid) ? table.at(pid).parent : 1; },
        [table](int32_t pid) { return table.count(pid) ? table.at(pid).exe : std::string(); },
        [table](int32_t pid, const std::string& name) -> std::optional<std::string> {
            // An unknown process and an unset variable give the same answer.
            if (!table.count(pid)) return std::nullopt;
            auto it = table.at(pid).environment.find(name);
            return it == table.at(pid).environment.end() ? std::nullopt : std::optional(it->second);
        },
    };
}

TEST(AgentHost, FindWalksTheTree) {
    const std::string tty = "/dev/ttys003";
    const std::string terminalApp = "/System/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal";
    // Terminal, login, a shell, then a chain of shells down to the agent.
    std::map<int32_t, Proc> deep{{100, {1, terminalApp, std::nullopt}}};
    int32_t last = 100;
    // Processes 101 to 111 each have the one before as parent. From 111 up to Terminal at 100 are
    // eleven parent links, so Terminal is the twelfth process counting the agent itself.
    for (int32_t pid = 101; pid <= 111; ++pid) {
        deep[pid] = {last, "/bin/zsh", tty};
        last = pid;
    }
    struct Case {
        const char* what;
        std::map<int32_t, Proc> table;
        int32_t agent;
        std::optional<std::string> given;
        std::map<int32_t, std::string> holders;
        AgentHost want;
    };
    // The cases follow the order of precedence: a given holder beats the record "ffff" for the
    // same process, and either one answers with an empty table. Without them a terminal is needed,
    // and then the ancestors decide. In the last case parent 40 has no row, so its path is empty
    // and the answer is "unknown".
    const Case cases[] = {
        {"given holder wins", {}, 50, "0a1b2c3d", {{50, "ffff"}}, AgentHost::holder("0a1b2c3d")},
        {"record names the child", {}, 50, std::nullopt, {{50, "00aa11bb"}}, AgentHost::holder("00aa11bb")},
        {"no tty", {{50, {40, "/usr/bin/claude", std::nullopt}}}, 50, std::nullopt, {}, AgentHost::other("no tty")},
        {"terminal 12 steps up", deep, 111, std::nullopt, {}, AgentHost::terminal(tty)},
        {"iterm", {{50, {40, "/bin/claude", tty}}, {40, {1, "/Applications/iTerm.app/Contents/MacOS/iTerm2", tty}}},
         50, std::nullopt, {}, AgentHost::iterm(tty)},
        {"other names the parent", {{50, {40, "/bin/claude", tty}}, {40, {1, "/usr/bin/tmux", tty}}}, 50, std::nullopt,
         {}, AgentHost::other("tmux")},
        {"unknown parent", {{50, {40, "/bin/claude", tty}}}, 50, std::nullopt, {}, AgentHost::other("unknown")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentHost::find(c.agent, c.given, factsOf(c.table, c.holders)), c.want) << c.what;

    // One process more between the agent and Terminal, and Terminal is out of reach.
    auto deeper = deep;
    // Terminal is now the thirteenth process counting the agent, one beyond the reach of the walk,
    // and the answer falls back to a shell's name.
    deeper[112] = {111, "/bin/zsh", tty};
    EXPECT_EQ(AgentHost::find(112, std::nullopt, factsOf(deeper)), AgentHost::other("zsh"));
}

// The program that owns the agent's terminal is the first ancestor outside that terminal; the agent's
// environment names its pane and control socket when it has remote control.
TEST(AgentHost, FindTerminalProgramsWithRemoteControl) {
    const std::string tty = "/dev/pts/7";
    // The socket is the part of TMUX before the first comma, here /tmp/tmux-1000/work; the pane is
    // taken as it stands.
    const std::map<std::string, std::string> inTmux{{"TMUX", "/tmp/tmux-1000/work,4242,0"}, {"TMUX_PANE", "%3"}};
    const std::map<std::string, std::string> inKitty{{"KITTY_WINDOW_ID", "2"}, {"KITTY_LISTEN_ON", "unix:/tmp/kt"}};
    const std::map<std::string, std::string> inWezterm{{"WEZTERM_PANE", "5"},
                                                       {"WEZTERM_UNIX_SOCKET", "/run/user/1000/wezterm/sock"}};
    // agent 50 in a shell 40 on the pane's terminal, under the terminal program 30 (no terminal of its own).
    auto under = [&](const std::string& program, std::map<std::string, std::string> env,
                     std::optional<std::string> programTTY = std::nullopt) {
        // Only the agent's row gets the environment, since that is the process whose variables are
        // read. The program has no terminal unless one is passed in.
        return std::map<int32_t, Proc>{{50, {40, "/usr/bin/claude", tty, std::move(env)}},
                                       {40, {30, "/usr/bin/bash", tty}},
                                       {30, {1, program, programTTY}}};
    };
    // xterm started from a tmux pane: the agent inherits tmux's variables, but xterm owns its terminal.
    auto nested = under("/usr/bin/xterm", inTmux, "/dev/pts/2");
    // Puts xterm under a second shell, itself under tmux. Going up from 50, process 40 shares
    // /dev/pts/7 and 30 is on /dev/pts/2, so the walk settles on xterm and does not go on to tmux
    // at 19.
    nested[30].parent = 20;
    nested[20] = {19, "/usr/bin/bash", "/dev/pts/2"};
    nested[19] = {1, "/usr/bin/tmux", std::nullopt};
    struct Case {
        const char* what;
        std::map<int32_t, Proc> table;
        AgentHost want;
    };
    // Remote control needs both values. Kitty with a window id but no socket falls back to its
    // plain name, and so does tmux when TMUX is ",4242,0", because nothing stands before the first
    // comma. The plain name is the last part of the program's path.
    const Case cases[] = {
        {"tmux pane", under("/usr/bin/tmux", inTmux), AgentHost::tmux(tty, "/tmp/tmux-1000/work", "%3")},
        {"kitty with its socket", under("/usr/lib/kitty/kitty", inKitty), AgentHost::kitty(tty, "unix:/tmp/kt", "2")},
        {"wezterm", under("/usr/bin/wezterm-gui", inWezterm),
         AgentHost::wezterm(tty, "/run/user/1000/wezterm/sock", "5")},
        {"kitty without remote control names kitty", under("/usr/bin/kitty", {{"KITTY_WINDOW_ID", "2"}}),
         AgentHost::other("kitty")},
        {"tmux without its variables", under("/usr/bin/tmux", {}), AgentHost::other("tmux")},
        {"tmux with an empty socket", under("/usr/bin/tmux", {{"TMUX", ",4242,0"}, {"TMUX_PANE", "%3"}}),
         AgentHost::other("tmux")},
        {"xterm names itself, not the shell", under("/usr/bin/xterm", {}), AgentHost::other("xterm")},
        {"gnome terminal", under("/usr/libexec/gnome-terminal-server", {}), AgentHost::other("gnome-terminal-server")},
        {"xterm inside tmux", nested, AgentHost::other("xterm")},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentHost::find(50, std::nullopt, factsOf(c.table)), c.want) << c.what;

    // Without environments the walk still names the terminal program.
    auto noEnvironment = factsOf(under("/usr/bin/tmux", inTmux));
    // Calling an empty std::function throws, so find() has to test this lookup before using it.
    // The variables are still in the table but out of reach, which leaves the name alone.
    noEnvironment.environment = nullptr;
    EXPECT_EQ(AgentHost::find(50, std::nullopt, noEnvironment), AgentHost::other("tmux"));
}

}  // namespace
}  // namespace vorn
