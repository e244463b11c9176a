// `quon-hold attach` in a real terminal (a tmux pane) against a real holder: typing, output,
// detaching, read-only watching, following the window size, the session's end, and the terminal's
// modes coming back however the client ends.
#include <signal.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "e2e/HolderHarness.h"
#include "e2e/TmuxPane.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Runs the attach client in the pane between two snapshots of the terminal's modes, notes its
// process id, and then shows its exit code. The "after" snapshot is written under another name and
// renamed, so that a test that sees the file sees all of it.
constexpr const char* kAttachScript = R"(d=$1; shift
stty -g > "$d/before"
sh -c 'echo $$ > "$0/attach.pid"; exec "$@"' "$d" "$@"
echo "EXIT=$?"
stty -g > "$d/after.part" && mv "$d/after.part" "$d/after"
exec sleep 600
)";

class Attach : public ::testing::Test {
protected:
    // Attaches a pane to the session with the extra words `args`; waits until the holder has the client.
    void attach(const std::vector<std::string>& args, const std::string& joined_log_line) {
        std::ofstream(dir / "attach.sh") << kAttachScript;
        std::string command = "env VORN_SESSIONS_DIR=" + dir.path() + " sh " + dir.path() + "/attach.sh " +
                              dir.path() + " " + holder_program() + " attach " + id;
        for (const auto& arg : args) command += " " + arg;
        pane = std::make_unique<TmuxPane>(command);
        ASSERT_TRUE(pane->started());
        ASSERT_TRUE(session.log_has(joined_log_line)) << session.holder.log();
        // The client has the terminal in raw mode, and watches the window, from here on.
        ASSERT_TRUE(eventually([&] { return pane->terminal_settings().find("-icanon") != std::string::npos; }, 10,
                               [] { ::poll(nullptr, 0, 20); }));
    }
    bool modes_restored() {
        return eventually([&] { return fs::exists(dir / "after"); }, 10, [] { ::poll(nullptr, 0, 20); }) &&
               read_text_file(dir / "before") == read_text_file(dir / "after");
    }
    // The program has started and written its first output (the shell's prompt), so typed input reaches it.
    bool shell_is_ready() {
        return session.first.read_until([&](const auto&) { return !session.first.output().empty(); });
    }
    bool holder_runs() {
        int status = 0;
        return ::waitpid(session.holder.pid(), &status, WNOHANG) == 0 &&
               HolderClient::connect(session.holder.path("sock"), 1);
    }

    TempDir dir{"qz-att"};
    ScopedEnv sessions{"VORN_SESSIONS_DIR", dir.path()};
    std::string id = "a77a";
    Session session{dir.path(), id, {"/bin/sh"}};
    std::unique_ptr<TmuxPane> pane;
};

TEST_F(Attach, TypingReachesTheShellAndCtrlBackslashDetaches) {
    attach({}, "viewer 2 attached");
    pane->type("echo typed-$((6*7))");
    pane->keys({"Enter"});
    EXPECT_TRUE(pane->shows("typed-42"));
    EXPECT_TRUE(session.first.read_until_output("typed-42"));
    pane->keys({"C-\\"});
    EXPECT_TRUE(pane->shows("[detached from " + id + "]"));
    EXPECT_TRUE(pane->shows("EXIT=0"));
    EXPECT_TRUE(modes_restored());
    EXPECT_TRUE(session.log_has("viewer 2 gone (closed)"));
    EXPECT_TRUE(holder_runs());
}

TEST_F(Attach, ReadOnlyWatchesButCannotType) {
    attach({"--read-only"}, "viewer 2 is read-only");
    pane->type("touch " + dir.path() + "/typed-marker");
    pane->keys({"Enter"});
    session.first.send_input("echo seen-$((5*5))\r");
    EXPECT_TRUE(session.first.read_until_output("seen-25"));
    EXPECT_TRUE(pane->shows("seen-25"));
    EXPECT_FALSE(fs::exists(dir / "typed-marker"));
    EXPECT_EQ(session.first.output().find("typed-marker"), std::string::npos);
    pane->keys({"C-\\"});
    EXPECT_TRUE(pane->shows("[detached from " + id + "]"));
    EXPECT_TRUE(holder_runs());
}

TEST_F(Attach, TheSessionFollowsTheWindowSize) {
    attach({}, "viewer 2 owns resize");
    pane->resize(90, 25);
    EXPECT_TRUE(session.record_shows(
        [](const nlohmann::json& r) { return r.value("cols", 0) == 90 && r.value("rows", 0) == 25; }));
    pane->type("stty size");
    pane->keys({"Enter"});
    EXPECT_TRUE(pane->shows("25 90"));
}

TEST_F(Attach, TheEndOfTheSessionEndsTheClientAndRestoresTheTerminal) {
    attach({}, "viewer 2 attached");
    // Switch on what a full-screen program would, then end the session under it.
    pane->type("printf '\\033[?1049h\\033[?25l\\033[?1000h'");
    pane->keys({"Enter"});
    session.first.send_json({{"op", "kill"}});
    EXPECT_TRUE(pane->shows("[session ended: " + id + "]"));
    EXPECT_TRUE(pane->shows("EXIT=0"));
    EXPECT_TRUE(modes_restored());
}

TEST_F(Attach, ASignalStillRestoresTheTerminal) {
    attach({}, "viewer 2 attached");
    ::kill(std::stoi(read_text_file(dir / "attach.pid")), SIGTERM);
    EXPECT_TRUE(pane->shows("EXIT=143"));
    EXPECT_TRUE(modes_restored());
    EXPECT_TRUE(holder_runs());
}

TEST_F(Attach, QueriesMadeBeforeAreNotAnsweredIntoTheSessionOnReattach) {
    // The program asked for the cursor position, the device attributes and the background colour
    // while nobody who answers was attached.
    ASSERT_TRUE(shell_is_ready());
    session.first.send_input("printf '\\033[6n\\033[c\\033[>c\\033]11;?\\007'; echo ASKED-$((1+1))\r");
    ASSERT_TRUE(session.first.read_until_output("ASKED-2")) << session.first.output();
    attach({}, "viewer 2 attached");
    // The terminal answers queries as it meets them, so an answer to the replay would reach the
    // shell before this line and spoil it.
    pane->type("echo AFTER-$((2+3))");
    pane->keys({"Enter"});
    EXPECT_TRUE(pane->shows("AFTER-5"));
    EXPECT_EQ(pane->screen().find("^["), std::string::npos) << pane->screen();
    EXPECT_EQ(session.first.output().find("^["), std::string::npos);
}

TEST_F(Attach, DetachGivesTheScrollRegionBack) {
    ASSERT_TRUE(shell_is_ready());
    session.first.send_input("printf '\\033[5;10r'; echo REGION-$((1+1))\r");
    ASSERT_TRUE(session.first.read_until_output("REGION-2"));
    attach({}, "viewer 2 attached");
    EXPECT_TRUE(eventually([&] { return pane->format("#{scroll_region_upper},#{scroll_region_lower}") == "4,9"; },
                           10, [] { ::poll(nullptr, 0, 20); }));
    pane->keys({"C-\\"});
    EXPECT_TRUE(pane->shows("EXIT=0"));
    EXPECT_EQ(pane->format("#{scroll_region_upper},#{scroll_region_lower}"), "0,29");
}

TEST_F(Attach, AnAgentSessionHasNoTerminal) {
    std::ofstream(dir / "b0b0.json") << R"({"lane":"agent"})";
    auto pane = TmuxPane("env VORN_SESSIONS_DIR=" + dir.path() + " " + holder_program() +
                         " attach b0b0; echo EXIT=$?; exec sleep 600");
    EXPECT_TRUE(pane.shows("is an agent-lane session (no terminal): use `quon-hold events b0b0` / `say`"));
    EXPECT_TRUE(pane.shows("EXIT=3"));
}

TEST_F(Attach, AWatcherBeyondTheViewersIsRefusedAndSaysSoWhileTheOwnerStillGetsIn) {
    // 63 watchers that never read, and the session's first viewer: every viewer's place is taken.
    std::vector<HolderClient> watchers;
    for (int i = 0; i < 63; ++i) {
        auto watcher = HolderClient::connect(session.holder.path("sock"));
        ASSERT_TRUE(watcher);
        watcher->send_json({{"op", "hello"}, {"role", "viewer"}});
        watchers.push_back(std::move(*watcher));
    }
    ASSERT_TRUE(session.log_has("viewer 64 (viewer) declared"));
    TmuxPane refused("env VORN_SESSIONS_DIR=" + dir.path() + " " + holder_program() + " attach " + id +
                     " --read-only; echo EXIT=$?; exec sleep 600");
    EXPECT_TRUE(refused.shows("[refused: too many viewers (at most 64)]"));
    EXPECT_TRUE(refused.shows("[not attached to " + id + "]"));
    EXPECT_TRUE(refused.shows("EXIT=4"));
    EXPECT_EQ(refused.screen().find("session ended"), std::string::npos) << refused.screen();
    EXPECT_TRUE(session.log_has("viewer 65 gone (refused)"));
    // The owner at their own terminal is never shut out by watchers: the oldest one makes room (the
    // first viewer reads, so it is no idle one to go first).
    session.first.drain();
    attach({}, "viewer 66 (owner) declared");
    pane->type("echo owner-$((6*7))");
    pane->keys({"Enter"});
    EXPECT_TRUE(pane->shows("owner-42"));
    EXPECT_TRUE(session.log_has("viewer 2 gone (made room for viewer 66)"));
}

}  // namespace
}  // namespace vorn::test
