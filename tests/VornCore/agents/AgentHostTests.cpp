// Finding where an agent runs, over a scripted process tree.
#include <gtest/gtest.h>

#include <map>

#include "VornCore/agents/AgentHost.h"

namespace vorn {
namespace {

struct Proc {
    int32_t parent;
    std::string exe;
    std::optional<std::string> tty;
};

AgentHost::ProcessFacts factsOf(const std::map<int32_t, Proc>& table, std::map<int32_t, std::string> holders = {}) {
    return {
        [holders](int32_t pid) -> std::optional<std::string> {
            auto it = holders.find(pid);
            return it == holders.end() ? std::nullopt : std::optional(it->second);
        },
        [table](int32_t pid) { return table.count(pid) ? table.at(pid).tty : std::nullopt; },
        [table](int32_t pid) { return table.count(pid) ? table.at(pid).parent : 1; },
        [table](int32_t pid) { return table.count(pid) ? table.at(pid).exe : std::string(); },
    };
}

TEST(AgentHost, FindWalksTheTree) {
    const std::string tty = "/dev/ttys003";
    const std::string terminalApp = "/System/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal";
    // Terminal, login, a shell, then a chain of shells down to the agent.
    std::map<int32_t, Proc> deep{{100, {1, terminalApp, std::nullopt}}};
    int32_t last = 100;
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
    deeper[112] = {111, "/bin/zsh", tty};
    EXPECT_EQ(AgentHost::find(112, std::nullopt, factsOf(deeper)), AgentHost::other("zsh"));
}

}  // namespace
}  // namespace vorn
