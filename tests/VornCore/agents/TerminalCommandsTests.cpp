// The remote-control command lines of tmux, kitty and WezTerm panes, and how their answers read.
#include <gtest/gtest.h>

#include "VornCore/agents/TerminalCommands.h"

namespace vorn {
namespace {

using TerminalCommands::Step;
using TerminalCommands::Steps;
using Argv = std::vector<std::string>;

// Each host carries its tty, the socket of its control channel and the id of its pane or window;
// the commands below are built from the last two.
const AgentHost tmux = AgentHost::tmux("/dev/pts/4", "/tmp/tmux-1000/default", "%7");
const AgentHost kitty = AgentHost::kitty("/dev/pts/4", "unix:/tmp/kitty-rc", "3");
const AgentHost wezterm = AgentHost::wezterm("/dev/pts/4", "/run/user/1000/wezterm/gui-sock-9", "12");

TEST(TerminalCommands, CommandLinesOfEachProgram) {
    // WezTerm finds its instance through this environment variable, while tmux and kitty take the
    // socket as an argument. Without it the command could reach another running instance.
    const std::map<std::string, std::string> wez{{"WEZTERM_UNIX_SOCKET", wezterm.socket}};
    struct Case {
        const char* what;
        std::optional<Steps> got;
        Steps want;
    };
    // A step lists its arguments, its standard input, extra environment variables and the seconds
    // to wait before it runs. Sending a line takes two steps, 0 and 0.25, because the Return goes
    // out separately. For tmux the text follows -l and "--", so "-n Enter" is typed, not obeyed,
    // while the bare Enter of the second step is a key name. The key bytes go to tmux as two-digit
    // hex, so 0xc3 becomes "c3"; kitty gets them unchanged on standard input.
    const Case cases[] = {
        {"tmux screen", TerminalCommands::screen(tmux),
         {{{"tmux", "-S", tmux.socket, "capture-pane", "-p", "-t", "%7"}, "", {}, 0}}},
        // The text goes literally, even when it looks like an option or a key name; Return follows
        // a quarter second later on its own.
        {"tmux line", TerminalCommands::line(tmux, "-n Enter"),
         {{{"tmux", "-S", tmux.socket, "send-keys", "-t", "%7", "-l", "--", "-n Enter"}, "", {}, 0},
          {{"tmux", "-S", tmux.socket, "send-keys", "-t", "%7", "Enter"}, "", {}, 0.25}}},
        {"tmux keys as bytes", TerminalCommands::keys(tmux, {27, '[', 'Z', 0xc3}),
         {{{"tmux", "-S", tmux.socket, "send-keys", "-t", "%7", "-H", "1b", "5b", "5a", "c3"}, "", {}, 0}}},
        {"tmux close", TerminalCommands::close(tmux), {{{"tmux", "-S", tmux.socket, "kill-pane", "-t", "%7"}, "", {}, 0}}},
        {"kitty screen", TerminalCommands::screen(kitty),
         {{{"kitty", "@", "--to", kitty.socket, "get-text", "--match", "id:3"}, "", {}, 0}}},
        // Text on standard input is sent as it is; in an argument kitty would read escapes in it.
        {"kitty line", TerminalCommands::line(kitty, "say \\n hi"),
         {{{"kitty", "@", "--to", kitty.socket, "send-text", "--match", "id:3", "--stdin"}, "say \\n hi", {}, 0},
          {{"kitty", "@", "--to", kitty.socket, "send-text", "--match", "id:3", "--stdin"}, "\r", {}, 0.25}}},
        {"kitty keys", TerminalCommands::keys(kitty, {3}),
         {{{"kitty", "@", "--to", kitty.socket, "send-text", "--match", "id:3", "--stdin"}, "\x03", {}, 0}}},
        {"kitty close", TerminalCommands::close(kitty),
         {{{"kitty", "@", "--to", kitty.socket, "close-window", "--match", "id:3"}, "", {}, 0}}},
        {"wezterm screen", TerminalCommands::screen(wezterm), {{{"wezterm", "cli", "get-text", "--pane-id", "12"}, "", wez, 0}}},
        {"wezterm line", TerminalCommands::line(wezterm, "hi"),
         {{{"wezterm", "cli", "send-text", "--pane-id", "12", "--no-paste"}, "hi", wez, 0},
          {{"wezterm", "cli", "send-text", "--pane-id", "12", "--no-paste"}, "\r", wez, 0.25}}},
        {"wezterm close", TerminalCommands::close(wezterm), {{{"wezterm", "cli", "kill-pane", "--pane-id", "12"}, "", wez, 0}}},
    };
    for (const auto& c : cases) {
        // A missing result must stop the test here, because the next line dereferences it.
        ASSERT_TRUE(c.got) << c.what;
        EXPECT_EQ(*c.got, c.want) << c.what;
    }
}

TEST(TerminalCommands, HostsWithoutRemoteControlHaveNoCommands) {
    // The last two are of a supported kind but lack the socket or the id. They must be refused
    // too, because a command without a target could act on the wrong pane.
    const AgentHost hosts[] = {AgentHost::holder("0a1b2c3d"), AgentHost::terminal("/dev/ttys003"),
                               AgentHost::iterm("/dev/ttys003"), AgentHost::other("xterm"),
                               AgentHost::tmux("/dev/pts/1", "", "%1"), AgentHost::kitty("/dev/pts/1", "unix:/x", "")};
    for (const auto& h : hosts) {
        EXPECT_FALSE(TerminalCommands::screen(h)) << h.text;
        EXPECT_FALSE(TerminalCommands::line(h, "x")) << h.text;
        EXPECT_FALSE(TerminalCommands::keys(h, {'x'})) << h.text;
        EXPECT_FALSE(TerminalCommands::close(h)) << h.text;
    }
}

TEST(TerminalCommands, Answers) {
    using Op = TerminalCommands::Operation;
    using Outcome = TerminalCommands::Outcome;
    struct Case {
        AgentHost host;
        Op op;
        Outcome outcome;
        std::string want;
    };
    // The outcome holds whether the program was found, whether it timed out, its exit code and its
    // output. The first two decide before the exit code, which is -1 in both of those cases. A
    // screen that succeeds returns its output unchanged, and one that fails returns nothing, even
    // if "partial" was printed. The other operations answer "ok" on 0; codes 1 and 2 both mean the
    // target is gone, called a window for kitty and a pane for tmux and WezTerm.
    const Case cases[] = {
        {tmux, Op::screen, {true, false, 0, "> hello\n"}, "> hello\n"},
        {tmux, Op::screen, {true, false, 1, "partial"}, ""},
        {tmux, Op::line, {true, false, 0, ""}, "ok"},
        {tmux, Op::close, {true, false, 1, ""}, "no pane"},
        {kitty, Op::keys, {true, false, 1, ""}, "no window"},
        {wezterm, Op::line, {true, false, 2, ""}, "no pane"},
        {kitty, Op::screen, {false, false, -1, ""}, "kitty not found"},
        {wezterm, Op::close, {false, false, -1, ""}, "wezterm not found"},
        {tmux, Op::line, {true, true, -1, ""}, "no answer from tmux"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalCommands::answer(c.host, c.op, c.outcome), c.want) << c.want;
}

}  // namespace
}  // namespace vorn
