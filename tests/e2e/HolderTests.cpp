// The holder as a real process: a real program on a real pseudo-terminal, viewers on the real socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>

#include <filesystem>
#include <fstream>

#include "e2e/FakeHolder.h"
#include "e2e/HolderHarness.h"

namespace vorn {
namespace {

using test::HolderClient;
using test::HolderProcess;
using test::Session;

// Members are built in declaration order, so the temporary directory exists before
// VORN_SESSIONS_DIR is pointed at it, and both variables are set before a test body starts a
// holder.
class HolderE2E : public testing::Test {
protected:
    test::TempDir dir{"qz"};
    test::ScopedEnv sessions{"VORN_SESSIONS_DIR", dir.path()};
    test::ScopedEnv shell{"SHELL", std::string("/bin/sh")};

    bool output_has(HolderClient& client, const std::string& text, double seconds = 10) {
        return client.read_until_output(text, seconds);
    }
    // Uses lstat, so a symbolic link is reported itself and not its target. The mask keeps the
    // setuid, setgid and sticky bits as well, and a missing file gives -1, which no expected mode
    // equals.
    static int file_mode(const std::string& path) {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
};

// Started the way a shell starts a command: as the leader of its own process group.
pid_t spawn_as_group_leader(const std::vector<std::string>& args) {
    std::vector<std::string> all = {test::holder_program()};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer into the strings of `all`, so they are taken only once that vector has
    // stopped growing, and it must outlive the spawn call. The closing null ends the list, as exec
    // requires.
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Process group 0 makes the child's own pid its group id. setsid fails for a group leader, so
    // a program started this way has to fork before it can lead a session of its own.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    // Only standard input is replaced. Standard output and error stay those of the test run.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns an error number, and the pid is unspecified when it fails. Setting it
    // back to -1 lets the caller test for a value above 0.
    if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return pid;
}

TEST_F(HolderE2E, AHolderStartedFromAShellLeavesItsForegroundAndEndsCleanlyOnSigterm) {
    pid_t started = spawn_as_group_leader({"--id", "2b", "--", "/bin/sh", "-c", "sleep 600"});
    ASSERT_GT(started, 0);
    std::optional<int> code;
    // With WNOHANG, waitpid returns 0 while the child runs, so `code` stays empty and the loop
    // goes on. A death by signal is stored as -1, which cannot pass for exit code 0. The empty
    // poll is a 20 ms sleep.
    test::eventually([&] {
        int status = 0;
        if (::waitpid(started, &status, WNOHANG) == started) code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code.has_value();
    }, 10, [] { ::poll(nullptr, 0, 20); });
    // Has to come before the assertion below, which leaves the test at once and would otherwise
    // leave a running child behind.
    if (!code) {
        ::kill(started, SIGKILL);
        ::waitpid(started, nullptr, 0);
    }
    ASSERT_EQ(code, 0);  // the shell gets its prompt back
    EXPECT_TRUE(std::filesystem::exists(dir / "2b.sock"));
    nlohmann::json record;
    // The assignment inside the check keeps the record that passed it. That copy still supplies
    // the program's pid further down, after the holder has deleted the file.
    ASSERT_TRUE(test::eventually([&] { return (record = test::read_json_file(dir / "2b.json")).is_object(); }, 10,
                                 [] { ::poll(nullptr, 0, 20); }));
    pid_t holder = record["holder_pid"];
    EXPECT_NE(holder, started);
    EXPECT_EQ(::getsid(holder), holder);  // it leads a session of its own, away from the terminal

    ASSERT_EQ(::kill(holder, SIGTERM), 0);
    // The holder is not a child of this test, so waitpid cannot wait for it. The disappearance of
    // both files is watched instead.
    EXPECT_TRUE(test::eventually(
        [&] { return !std::filesystem::exists(dir / "2b.sock") && !std::filesystem::exists(dir / "2b.json"); }, 10,
        [] { ::poll(nullptr, 0, 20); }));
    EXPECT_NE(test::read_text_file(dir / "2b.signals.log").find("SIGTERM received: ending the session"),
              std::string::npos);
    pid_t program = record["pid"];
    // Signal 0 only asks whether the pid exists. A program that has ended but is not yet reaped
    // still answers it, so a zombie counts as ended too.
    EXPECT_TRUE(test::eventually([&] { return ::kill(program, 0) != 0 || test::process_is_zombie(program); }, 10,
                                 [] { ::poll(nullptr, 0, 20); }));
}

TEST_F(HolderE2E, AKilledHolderNotYetReapedCountsAsGone) {
    Session session(dir.path(), "2c", {"/bin/sh"});
    ASSERT_TRUE(session.record_shows([](const nlohmann::json& r) { return r.contains("holder_pid"); }));
    ASSERT_EQ(::kill(session.holder.pid(), SIGKILL), 0);  // this test is its parent and does not reap it yet
    // A zombie keeps its pid, and kill with signal 0 still succeeds on it. Waiting for this state
    // makes the end verb meet a pid that exists but no longer runs anything.
    ASSERT_TRUE(test::eventually([&] { return test::process_is_zombie(session.holder.pid()); }, 10,
                                 [] { ::poll(nullptr, 0, 20); }));
    // SIGKILL gave the holder no chance to clean up, so its record is still there. The verb treats
    // this as success, says so on standard error and removes the record.
    auto ended = test::run_verb({"end", "2c"});
    EXPECT_EQ(ended.code, 0) << ended.err;
    EXPECT_NE(ended.err.find("is already gone"), std::string::npos) << ended.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "2c.json"));
}

TEST_F(HolderE2E, NewViewerGetsTheLastMiBOfOutputThenTheRecord) {
    std::string pattern;
    // The text is 1,048,586 bytes, ten more than 1 MiB, and repeats every 26 letters. A replay of
    // the last MiB therefore starts at offset 10 with 'K', while one of the first MiB would start
    // with 'A'. It has no newline, which the terminal could turn into two bytes.
    for (std::size_t i = 0; i < (1u << 20) + 10; ++i) pattern.push_back(static_cast<char>('A' + i % 26));
    std::ofstream(dir / "pattern") << pattern;
    Session session(dir.path(), "a1", {"cat", dir / "pattern"});
    // The late viewer may connect only after the whole text has passed through the holder.
    // Connecting earlier could give it a shorter replay with the rest following as live output.
    ASSERT_TRUE(session.first.read_until([&](const auto&) { return session.first.output().size() >= pattern.size(); }));
    EXPECT_EQ(session.first.output(), pattern);

    auto late = HolderClient::connect(session.holder.path("sock"));
    ASSERT_TRUE(late);
    // Both frames are awaited before either is looked at: the replay in an 'o' frame, then the
    // record in a 'j' frame. The order is part of what is tested.
    ASSERT_TRUE(late->read_until([](const auto& frames) { return frames.size() >= 2; }));
    ASSERT_EQ(late->frames()[0].kind, 'o');
    EXPECT_EQ(late->frames()[0].payload.size(), 1u << 20);
    EXPECT_EQ(late->frames()[0].payload, pattern.substr(10));
    ASSERT_EQ(late->frames()[1].kind, 'j');
    auto record = nlohmann::json::parse(late->frames()[1].payload);
    EXPECT_EQ(record["id"], "a1");
    EXPECT_EQ(record["schema"], 1);
    EXPECT_TRUE(session.log_has("viewer 2 attached; 2 now"));
}

TEST_F(HolderE2E, NotificationsBellsAndOtherOscCodesReachLogAndRecord) {
    // The OSC 99 arrives in two reads; 99 and 777 end with ESC "\"; 9;4 is a progress report.
    std::string script = R"(printf '\033]9;4;1;50\007'; printf '\033]9;done here\007'; printf '\033]99;par'; sleep 0.3; )"
                         R"(printf 'ts\033\\'; printf '\033]777;notify;Title;Body\033\\'; printf '\033]2;title\007'; )"
                         R"(printf 'ring\007'; sleep 100)";
    Session session(dir.path(), "b2", {"sh", "-c", script});
    // The bell is the last thing printed before the long sleep, so once it is logged the copy of
    // the log taken next holds the earlier lines too. BEL also ends the OSC 9 and OSC 2 strings,
    // where it is a terminator and not a bell.
    ASSERT_TRUE(session.log_has("bell"));
    std::string log = session.holder.log();
    std::vector<std::string> lines = {"osc 9 (first seen)", "notify osc=9 text=done here", "notify osc=99 text=parts",
                                      "notify osc=777 text=Title;Body", "osc 2 (first seen)", "bell"};
    std::size_t at = 0;
    for (const auto& line : lines) {
        // The leading space and the newline tie the match to the end of a log line, so longer text
        // after it does not pass. Each search starts where the last one matched, which enforces
        // the order of the list.
        std::size_t found = log.find(" " + line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    // OSC 9 was sent twice but is listed once, and the codes are in ascending order although 777
    // came before 2.
    EXPECT_TRUE(session.record_shows([](const auto& r) {
        return r["signals"] == nlohmann::json({2, 9, 99, 777}) && r["state"] == "waiting";
    })) << session.holder.record();
}

TEST_F(HolderE2E, StateWordFollowsOutputBellAndInput) {
    std::string stop1 = dir / "stop1", stop2 = dir / "stop2";
    // The two files are gates: the script prints every 0.1 s until the first exists, stays silent
    // until the second exists, then rings and waits for a line. Each phase lasts until the test
    // ends it, so a slow poll cannot miss a state.
    std::string script = "while [ ! -e " + stop1 + " ]; do echo tick; sleep 0.1; done; while [ ! -e " + stop2 +
                         " ]; do sleep 0.1; done; printf '\\a'; read x; sleep 100";
    Session session(dir.path(), "c3", {"sh", "-c", script});
    EXPECT_TRUE(session.record_shows([](const auto& r) { return r["state"] == "working"; }));
    std::ofstream(stop1).put('x');
    EXPECT_TRUE(session.record_shows([](const auto& r) { return r["state"] == "idle"; }));
    std::ofstream(stop2).put('x');
    EXPECT_TRUE(session.record_shows([](const auto& r) { return r["state"] == "waiting"; }));
    // The typed line ends the wait. Which state follows is left open, because the terminal's echo
    // of the input can itself count as output.
    session.first.send_input("ok\n");
    EXPECT_TRUE(session.record_shows([](const auto& r) { return r["state"] != "waiting"; }));
    auto record = session.holder.record();
    EXPECT_TRUE(record["last_output_at"].is_number_float());
    EXPECT_EQ(record["lane"], "raw");
    EXPECT_EQ(record["holder"], "quon-hold 0.1.0+b44d25cb6");
    EXPECT_EQ(record["viewers"], 1);
    // The first viewer is listed under number 1 with its role, and its actor is null.
    EXPECT_EQ(record["viewer_actors"], nlohmann::json::parse(R"([{"actor":null,"role":"owner","viewer":1}])"));
}

TEST_F(HolderE2E, ChildKilledBySigkillIsRecordedAs137AndViewersStay) {
    Session session(dir.path(), "d4", {"sleep", "100"});
    // The default of 0 stands for a record without a pid yet. The wait for more than 1 matters
    // because kill with pid 0 would signal the test's own process group, and pid 1 is init.
    ASSERT_TRUE(session.record_shows([](const auto& r) { return r.value("pid", 0) > 1; }));
    ASSERT_EQ(::kill(session.holder.record()["pid"].get<int>(), SIGKILL), 0);
    // A death by signal is recorded the way shells do it, as 128 plus the signal number: 128 + 9 =
    // 137.
    EXPECT_TRUE(session.record_shows([](const auto& r) { return r["state"] == "exited" && r["exit_code"] == 137; }));
    EXPECT_TRUE(session.log_has(" exited 137\n"));
    // The same exit code must also reach the connected viewer. The object check covers the time
    // before any status has arrived.
    EXPECT_TRUE(session.first.read_until([&](const auto&) {
        auto status = session.first.last_status();
        return status.is_object() && status.value("exit_code", 0) == 137;
    }));
    EXPECT_FALSE(session.first.closed());
}

TEST_F(HolderE2E, RemovingTheSocketAfterExitShutsTheHolderDown) {
    Session session(dir.path(), "e5", {"true"});
    // The program ends at once, yet its holder stays and keeps the record readable. Only the
    // removal of the socket below makes it leave.
    ASSERT_TRUE(session.record_shows([](const auto& r) { return r["state"] == "exited" && r["exit_code"] == 0; }));
    ASSERT_EQ(::unlink(session.holder.path("sock").c_str()), 0);
    // Waiting for the exit comes first, so the record is checked after the clean-up and the log is
    // complete when it is read.
    EXPECT_EQ(session.holder.wait_exit(), 0);
    EXPECT_FALSE(std::filesystem::exists(session.holder.path("json")));
    EXPECT_NE(session.holder.log().find(" socket removed after exit: shutting down\n"), std::string::npos);
    EXPECT_TRUE(session.first.wait_closed());
}

TEST_F(HolderE2E, FirstViewerSizesTheTerminalAndOnlyTheResizeOwnerResizes) {
    // The two reads hold the program between its three size reports, so the test decides when the
    // second and third are printed.
    Session session(dir.path(), "f6", {"sh", "-c", "stty size; read x; stty size; read y; stty size; sleep 100"},
                    {{"op", "hello"}, {"role", "owner"}}, 80, 24);
    // stty prints rows before columns, so 80 columns by 24 rows reads "24 80".
    EXPECT_TRUE(output_has(session.first, "24 80"));
    EXPECT_TRUE(session.log_has("viewer 1 (owner) attached before the fork; 1 now, owns resize"));
    EXPECT_NE(session.holder.log().find("size=80x24"), std::string::npos);

    // The request is for 10 columns by 2 rows, but the program then reports 20 by 5: a size that
    // is too small is raised to a minimum. The newline goes after the resize so that the report
    // comes from the new size.
    session.first.send_json({{"op", "resize"}, {"cols", 10}, {"rows", 2}});
    session.first.send_input("\n");
    EXPECT_TRUE(output_has(session.first, "5 20"));

    auto driver = HolderClient::connect(session.holder.path("sock"));
    ASSERT_TRUE(driver);
    driver->send_json({{"op", "hello"}, {"role", "driver"}});
    // Viewer 1 owns the size, so this request must change nothing, while the newline from the same
    // driver is still passed on and releases the last report.
    driver->send_json({{"op", "resize"}, {"cols", 100}, {"rows", 30}});
    driver->send_input("\n");
    EXPECT_TRUE(driver->read_until([&](const auto&) {
        std::string out = driver->output();
        // With no match both searches give npos, and with one match both give the same place. They
        // differ only when the text occurs at least twice.
        return out.find("5 20") != out.rfind("5 20");  // the replay and the new line
    }));
    EXPECT_EQ(driver->output().find("30 100"), std::string::npos);
}

TEST_F(HolderE2E, WhatTheFirstViewerSendsWithItsSizeIsHandledOnceTheProgramRuns) {
    // Hello, size and the next frame in one write: keys reach the program, a kill ends the session.
    const std::string sized = test::frame_bytes('j', R"({"op":"hello","role":"owner"})") +
                              test::frame_bytes('j', R"({"op":"resize","cols":80,"rows":24})");
    {
        HolderProcess holder(dir.path(), "e1", Session::with_command("e1", {"sh", "-c", "read x; echo got-$x; sleep 100"}));
        auto client = HolderClient::connect(holder.path("sock"));
        ASSERT_TRUE(client);
        // The program puts "got-" before what it read, so the terminal's echo of the typed "ping"
        // alone cannot satisfy the check.
        ASSERT_TRUE(client->send_raw(sized + test::frame_bytes('i', "ping\n")));
        EXPECT_TRUE(output_has(*client, "got-ping"));
    }
    HolderProcess holder(dir.path(), "e2", Session::with_command("e2", {"sleep", "1000"}));
    auto client = HolderClient::connect(holder.path("sock"));
    ASSERT_TRUE(client);
    // The program would sleep far longer than the test waits, so an exit shows that the kill frame
    // behind the size was not lost.
    ASSERT_TRUE(client->send_raw(sized + test::frame_bytes('j', R"({"op":"kill"})")));
    EXPECT_EQ(holder.wait_exit(), 0);
    EXPECT_NE(holder.log().find(" kill requested by viewer 1 (owner)\n"), std::string::npos) << holder.log();
}

TEST_F(HolderE2E, ReadOnlyFirstViewerCannotSizeTheTerminal) {
    Session session(dir.path(), "a7", {"sh", "-c", "stty size; sleep 100"}, {{"op", "hello"}, {"mode", "read_only"}},
                    80, 24);
    // The viewer asked for 80 by 24, but the program starts at 120 columns by 36 rows, which stty
    // prints as "36 120".
    EXPECT_TRUE(output_has(session.first, "36 120"));
    EXPECT_TRUE(session.log_has("viewer 1 (viewer) attached before the fork; 1 now; viewer 1 is read-only (the "
                                "program starts at the default size)"));
    EXPECT_TRUE(session.log_has("viewer 1 is read-only"));
}

TEST_F(HolderE2E, KillHangsUpTheProgramOrKillsOneThatOutlivesItAndLogsTheEnd) {
    // Whether a process ignores SIGHUP, from the mask of ignored signals the kernel shows.
    auto ignoresHangUp = [](pid_t pid) {
        // SigIgn is a hexadecimal mask with signal n at bit n - 1, so SIGHUP, signal 1, is bit 0:
        // a mask ending in 1 means ignored. Cutting 7 characters drops the label, and stoull skips
        // the tab after it. For a process that is gone there is nothing to read and the answer is
        // false.
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGHUP - 1))) != 0;
        return false;
    };
    struct Case {
        std::vector<std::string> command;
        bool ignoresHangUp;
        // The expected end of the log line, again 128 plus the signal: 129 for SIGHUP and 137 for
        // SIGKILL.
        std::string end;
    } cases[] = {
        // sleep keeps the default SIGHUP action only if the holder's ignored SIGHUP was reset for it.
        {{"sleep", "1000"}, false, " exited 129\n"},
        // One that ignores the hang-up is killed, and its end is logged all the same.
        {{"sh", "-c", "trap '' HUP; exec sleep 1000"}, true, " exited 137\n"},
    };
    for (const auto& c : cases) {
        Session session(dir.path(), "b8", c.command);
        ASSERT_TRUE(session.record_shows([](const auto& r) { return r.value("pid", 0) > 1; }));
        const pid_t program = session.holder.record().value("pid", 0);
        // The kill comes once the program runs (both end as sleep) with its own handling of the
        // hang-up, not while it is still starting.
        ASSERT_TRUE(test::eventually([&] {
            // In the second case the pid belongs to sh until exec turns it into sleep, and an
            // ignored signal stays ignored across exec. Name and mask together show that the start
            // is over.
            std::string name;
            std::ifstream("/proc/" + std::to_string(program) + "/comm") >> name;
            return name == "sleep" && ignoresHangUp(program) == c.ignoresHangUp;
        }));
        session.first.send_json({{"op", "kill"}});
        // The files, the log and the program's pid are checked only after the holder has exited,
        // when it can no longer change them.
        EXPECT_EQ(session.holder.wait_exit(), 0);
        EXPECT_TRUE(session.first.wait_closed());
        std::string log = session.holder.log();
        EXPECT_NE(log.find(" kill requested by viewer 1 (owner)\n"), std::string::npos) << log;
        EXPECT_NE(log.find(c.end), std::string::npos) << log;
        // This fails only when the pid is gone altogether. A zombie would still be found, so the
        // program must also have been reaped.
        EXPECT_NE(::kill(program, 0), 0) << "the program outlived its holder";
        EXPECT_FALSE(std::filesystem::exists(session.holder.path("sock")));
        EXPECT_FALSE(std::filesystem::exists(session.holder.path("json")));
        EXPECT_TRUE(std::filesystem::exists(session.holder.path("signals.log")));
        // The signals log outlives its holder, and the next case uses the same id. Without this
        // removal its searches could match lines of the case before.
        std::filesystem::remove(session.holder.path("signals.log"));
    }
}

TEST_F(HolderE2E, WithoutACommandTheLoginShellRunsInTheHoldersEnvironment) {
    // Both variables are set here so that their absence in the program means something. The third
    // one shows that other variables are passed on.
    test::ScopedEnv claude("CLAUDECODE", std::string("1"));
    test::ScopedEnv claude_code("CLAUDE_CODE_ENTRYPOINT", std::string("cli"));
    test::ScopedEnv other("QZ_KEPT", std::string("kept"));
    Session session(dir.path(), "5e", {});
    EXPECT_TRUE(session.record_shows([](const auto& r) { return r["command"] == nlohmann::json({"/bin/sh", "-l"}); }));
    // ${NAME-none} gives "none" only for an unset variable, so one that was merely emptied would
    // show. The echo of this typed line holds the unexpanded names and cannot match the expected
    // text.
    session.first.send_input("echo \"<$TERM $COLORTERM $TERM_PROGRAM $TERM_PROGRAM_VERSION $VORN_SESSION "
                             "${CLAUDECODE-none} ${CLAUDE_CODE_ENTRYPOINT-none} $QZ_KEPT $(pwd)>\"\n");
    EXPECT_TRUE(output_has(session.first, "<xterm-256color truecolor quon 0.1.0+b44d25cb6 5e none none kept " +
                                              std::string(std::getenv("HOME")) + ">"))
        << session.first.output();
    EXPECT_TRUE(session.log_has("start crew=T pid=" + std::to_string(session.holder.record().value("pid", 0)) +
                                " size=120x36 cmd=/bin/sh -l holder=quon-hold 0.1.0+b44d25cb6\n"));
    // The record is rewritten about once a second.
    double seen = session.holder.record().value("last_seen", 0.0);
    // The program is idle by now, so a growing last_seen comes from the regular rewriting of the
    // record.
    EXPECT_TRUE(session.record_shows([&](const auto& r) { return r.value("last_seen", 0.0) > seen; }, 5));
}

TEST_F(HolderE2E, StartUpRefusals) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Exit code 1 is for a start that failed while being carried out, 2 for arguments that are not
    // accepted.
    std::vector<Case> cases = {
        {{"--id", "1", "--cwd", dir / "missing", "--", "true"}, 1, "cannot chdir to " + dir / "missing"},
        {{"--id", "1", "--agent", "gpt"}, 2, "--agent gpt: expected claude, codex, grok or drane"},
    };
    for (const auto& c : cases) {
        HolderProcess holder(dir.path(), "1", c.args, dir / "stderr");
        EXPECT_EQ(holder.wait_exit(), c.code) << c.message;
        // The whole text is compared, so the refusal has to be exactly one line.
        EXPECT_EQ(test::read_text_file(dir / "stderr"), "quon-hold: " + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "1.json"));
    }
}

TEST_F(HolderE2E, InvalidIdsStopWithExit2AndTouchNothing) {
    // In order: empty, 17 digits and so one too many, a path leading out of the directory, a
    // letter that is not hexadecimal, and a slash.
    for (std::string id : {"", "0123456789abcdef0", "../x", "12g", "a/b"}) {
        HolderProcess holder(dir.path(), "x", {"--id", id, "--", "true"}, dir / "stderr");
        EXPECT_EQ(holder.wait_exit(), 2) << id;
        EXPECT_EQ(test::read_text_file(dir / "stderr"), "quon-hold: --id <hex, ≤16> required\n") << id;
        // The captured error text lies in the sessions directory itself. It is removed so that an
        // empty directory proves the holder created nothing there.
        std::filesystem::remove(dir / "stderr");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << id;
    }
    // The longest accepted id has exactly 16 digits, and upper case is kept as given.
    Session upper(dir.path(), "0123456789ABCDEF", {"sleep", "100"});
    EXPECT_TRUE(upper.record_shows([](const auto& r) { return r["id"] == "0123456789ABCDEF"; }));
}

TEST_F(HolderE2E, ALiveSessionIsNeverTakenOverButAStaleSocketIsReplaced) {
    Session live(dir.path(), "c9", {"sleep", "100"});
    // Any record will do: it shows that the first holder is up before the second one competes for
    // the same id.
    ASSERT_TRUE(live.record_shows([](const auto&) { return true; }));
    HolderProcess second(dir.path(), "c9", {"--id", "c9", "--", "true"}, dir / "stderr");
    EXPECT_EQ(second.wait_exit(), 1);
    // A result of 0 from rfind at position 0 means "starts with". The reason that follows the path
    // is left open.
    EXPECT_EQ(test::read_text_file(dir / "stderr").rfind("quon-hold: cannot listen on " + live.holder.path("sock"), 0),
              0u)
        << test::read_text_file(dir / "stderr");
    // A new connection still succeeds, so the refused holder did not remove or replace the live
    // socket.
    EXPECT_TRUE(HolderClient::connect(live.holder.path("sock"), 1).has_value());
    EXPECT_FALSE(live.first.closed());

    // A socket file nobody listens on is left over from a dead holder.
    std::string stale = dir / "d0.sock";
    // bind creates the socket file and closing the descriptor leaves it there. As listen is never
    // called, a connection to it is refused, just as after a holder that died.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    Session fresh(dir.path(), "d0", {"sleep", "100"});
    EXPECT_TRUE(fresh.record_shows([](const auto& r) { return r["id"] == "d0"; }));
}

TEST_F(HolderE2E, SessionFilesArePrivateAndAnUnsafeDirectoryIsRefused) {
    // The directory is opened to others on purpose, and the holder has to bring it back to 0700.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    Session session(dir.path(), "e1", {"sleep", "100"});
    // The record is written first, the signals log with the start line after it.
    ASSERT_TRUE(session.record_shows([](const auto&) { return true; }));
    ASSERT_TRUE(session.log_has("start crew=")) << session.holder.log();
    EXPECT_EQ(file_mode(dir.path()), 0700);
    for (const char* extension : {"sock", "json", "signals.log"})
        EXPECT_EQ(file_mode(session.holder.path(extension)), 0600) << extension;

    // The link lives in a second directory, so the sessions directory itself is not altered.
    test::TempDir other{"qz"};
    std::string link = other / "link";
    std::filesystem::create_symlink(dir.path(), link);
    test::ScopedEnv via_link("VORN_SESSIONS_DIR", link);
    HolderProcess refused(link, "e2", {"--id", "e2", "--", "true"}, other / "stderr");
    EXPECT_EQ(refused.wait_exit(), 1);
    EXPECT_NE(test::read_text_file(other / "stderr").find("is a symbolic link"), std::string::npos);
    // The link leads to this directory, so a socket here would mean that the holder had followed
    // it.
    EXPECT_FALSE(std::filesystem::exists(dir / "e2.sock"));
}

TEST_F(HolderE2E, AViewerAnnouncingAHugeFrameIsCutOff) {
    Session session(dir.path(), "f2", {"sleep", "100"});
    auto greedy = HolderClient::connect(session.holder.path("sock"));
    ASSERT_TRUE(greedy);
    // A kind byte and a length with the highest byte first: 0x04000000 is 4 × 2^24 = 67,108,864.
    // Read the other way round, the same bytes would announce only 4.
    std::string header = {'i', 0x04, 0x00, 0x00, 0x00};  // 64 MiB announced
    // Only 1000 bytes follow, so the holder must decide from the announced length and not wait for
    // the rest.
    greedy->send_raw(header + std::string(1000, 'x'));
    EXPECT_TRUE(greedy->wait_closed());
    EXPECT_TRUE(session.log_has("viewer 2 gone (frame too long); 1 left"));
    EXPECT_FALSE(session.first.closed());
}

TEST_F(HolderE2E, AViewerThatStopsReadingIsDroppedWithoutStallingTheOthers) {
    // This is 25,165,824 bytes, far more than the socket of a viewer that never reads will take
    // in.
    constexpr std::size_t kBytes = 24u << 20;
    std::string go = dir / "go";
    // Output starts only when the file appears, so the second viewer is attached before the first
    // byte. The end mark has no small x, which keeps the count below exact.
    std::string script = "while [ ! -e " + go + " ]; do sleep 0.05; done; head -c " + std::to_string(kBytes) +
                         " /dev/zero | tr '\\0' x; echo; echo END-OF-OUTPUT; sleep 100";
    Session session(dir.path(), "a3", {"sh", "-c", script});
    // It says hello, so it is no silent connection let go at its deadline; then it never reads.
    auto stuck = HolderClient::connect(session.holder.path("sock"));
    ASSERT_TRUE(stuck);
    stuck->send_json({{"op", "hello"}, {"role", "viewer"}});
    ASSERT_TRUE(session.log_has("viewer 2 attached; 2 now"));
    std::ofstream(go).put('x');
    ASSERT_TRUE(output_has(session.first, "END-OF-OUTPUT", 60));
    const std::string& out = session.first.output();
    // An exact count shows that the reading viewer neither lost nor received twice any of the
    // output while the other one was stuck.
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), 'x')), kBytes);
    EXPECT_TRUE(session.log_has("viewer 2 gone (write failed); 1 left"));
}

}  // namespace
}  // namespace vorn
