// The command line of quon-hold as a user meets it: usage, version, unknown verbs, the listings over
// hand-made records, and `end` of dead, foreign and live holders.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Reads one word from the kernel's file, so the trailing newline is dropped; if the file cannot be
// opened, the id is an empty string. Linux draws a new id at each boot, which lets a record tell a
// holder of this boot from one of an earlier boot.
std::string current_boot_id() {
    std::ifstream kernel("/proc/sys/kernel/random/boot_id");
    std::string id;
    kernel >> id;
    return id;
}

// Returns the number of a process that has certainly run and finished. The child leaves through
// `_exit`, so it runs none of the test program's exit handlers and flushes no copied output
// buffers. The parent reaps it at once, because a zombie still answers `kill(pid, 0)` and would
// look alive. The kernel may hand the number out again later, so it is good for the length of a
// test, not for long keeping.
pid_t ended_pid() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Fills the placeholders of the record fixtures (see their README).
class Placeholders {
public:
    // The values are taken once and kept, so records and expected answers filled from the same
    // object agree even when the clock moves on between them. The time is cut to whole seconds so
    // that it prints as a plain integer inside the JSON.
    Placeholders()
        : live_(std::to_string(::getpid())),
          dead_(std::to_string(ended_pid())),
          boot_(current_boot_id()),
          now_(static_cast<long long>(std::floor(
              std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()))) {}

    // Copies the text and swaps each pair of @ signs with the name between them for its value. In
    // `pid=@DEAD@(dead)` the signs are at 4 and 9, so `pid=` is copied, `DEAD` is looked up, and
    // the search goes on at 10, where no sign is left and `(dead)` is appended as it stands. A
    // last sign without a partner is copied unchanged.
    std::string fill(std::string text) const {
        std::string out;
        for (std::size_t pos = 0;;) {
            std::size_t open = text.find('@', pos);
            // Without the test for npos, `open + 1` would wrap round to 0 and find a sign that was
            // already handled.
            std::size_t close = open == std::string::npos ? open : text.find('@', open + 1);
            if (close == std::string::npos) return out + text.substr(pos);
            out += text.substr(pos, open - pos) + value(text.substr(open + 1, close - open - 1));
            pos = close + 1;
        }
    }

private:
    std::string value(const std::string& name) const {
        if (name == "LIVE") return live_;
        if (name == "DEAD") return dead_;
        if (name == "BOOT") return boot_;
        if (name == "NOW") return std::to_string(now_);
        // With now_ at 1000, `NOW-10` gives 990. What follows the dash must start with a number,
        // since `stoll` throws otherwise.
        if (name.starts_with("NOW-")) return std::to_string(now_ - std::stoll(name.substr(4)));
        // An unknown name goes back with both its signs, so ordinary text survives. The second
        // sign is used up all the same: in `a@b @LIVE@` the first pair encloses `b `, and LIVE is
        // then left unfilled.
        return "@" + name + "@";
    }
    std::string live_, dead_, boot_;
    long long now_;
};

// Gives each test a sessions directory of its own, filled with the fixture records, and runs the
// real program against it. Every run is a new process, so what one run leaves for the next is what
// it wrote to or removed from that directory.
class Cli : public ::testing::Test {
protected:
    // Writing truncates, so a second call restores records that a run changed or deleted, but it
    // does not remove other files. Each temporary stream closes at the end of its statement, so
    // the records are complete on disk before a program starts.
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(std::string(VORN_FIXTURES_DIR) + "/quon-zire/records")) {
            if (entry.path().extension() != ".json") continue;
            std::ofstream(dir / entry.path().filename().string()) << marks.fill(read_text_file(entry.path()));
        }
    }
    ProgramResult run(const std::vector<std::string>& args) {
        return run_program(holder_program(), args, {"VORN_SESSIONS_DIR=" + dir.path()});
    }
    bool exists(const std::string& name) const { return fs::exists(dir / name); }

    // Both members are built before SetUp runs, which needs the directory to write into and the
    // marks to fill the records with.
    TempDir dir{"qz-cli"};
    Placeholders marks;
};

// Runs each row as one command line and compares both output streams and the exit code exactly. A
// row's expected text may hold the same placeholders as the records; they are filled at the
// comparison, since process numbers and times differ from run to run.
TEST_F(Cli, ArgumentsToAnswers) {
    const std::string usage = read_text_file(std::string(VORN_FIXTURES_DIR) + "/quon-zire/usage.txt");
    const std::string tamsel = "quon-hold: 8b08 is held by a Tamsel vorn-hold: a second client on its socket would "
                               "displace its viewer — use `vorn term kill 8b08` from the tile\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        // In these rows 1 stands for a command line that cannot be used, including `attach`
        // without a terminal, 2 for a session id that is malformed or unknown, and 3 for a live
        // session that `end` refuses to touch.
        int code;
    } cases[] = {
        {{}, "", usage, 1},
        {{"--help"}, "", usage, 0},
        {{"-h"}, "", usage, 0},
        {{"-V"}, "quon-hold 0.1.0+b44d25cb6\n", "", 0},
        {{"--version", "list"}, "quon-hold 0.1.0+b44d25cb6\n", "", 0},
        {{"Say"}, "", "quon-hold: unknown verb Say\n", 1},
        {{"LIST"}, "", "quon-hold: unknown verb LIST\n", 1},
        {{""}, "", "quon-hold: unknown verb \n", 1},
        {{"list", "--all"}, "", "quon-hold: list: unknown argument --all\n", 1},
        {{"list"},
         "1a01 alpha      working        holder=@LIVE@ pid=4242 viewers=1 bash -l\n"
         "2b02 beta       claude:WORKING holder=@LIVE@ pid=0 viewers=0 claude\n"
         "3c03 gamma      idle           holder=@DEAD@(dead) pid=77 viewers=1 sh\n"
         "4d04 delta      codex:IDLE     holder=@LIVE@(dead) pid=0 viewers=0 codex app-server\n"
         "5e05 tamsel     idle           holder=@DEAD@(dead) pid=null viewers=2 \n"
         "6f06 old        idle           holder=@DEAD@(dead) pid=null viewers=? \n"
         "7a07 done       exited         holder=@DEAD@(dead) pid=99 viewers=0 true\n"
         "8b08 app        idle           holder=@LIVE@ pid=null viewers=1 \n",
         "", 0},
        {{"list", "--orphans", "--json"},
         R"x([{"agent_state":"WORKING","cli_answers":false,"command":["claude"],"crew":"beta","cwd":"/",)x"
         R"x("holder":"quon-hold 0.1.0+b44d25cb6","holder_alive":true,"holder_pid":@LIVE@,"id":"2b02","lane":"agent",)x"
         R"x("orphan":true,"pid":0,"source":"claude","state":"working","viewers":0}])x"
         "\n",
         "", 0},
        {{"list", "--json", "--orphans", "--json"},
         R"x([{"agent_state":"WORKING","cli_answers":false,"command":["claude"],"crew":"beta","cwd":"/",)x"
         R"x("holder":"quon-hold 0.1.0+b44d25cb6","holder_alive":true,"holder_pid":@LIVE@,"id":"2b02","lane":"agent",)x"
         R"x("orphan":true,"pid":0,"source":"claude","state":"working","viewers":0}])x"
         "\n",
         "", 0},
        {{"list", "--recoverable"},
         "4d04 delta      codex    restart resumable /\n"
         "3c03 gamma      raw      crash   resumable /\n",
         "", 0},
        {{"list", "--orphans", "--recoverable", "--json"},
         R"x([{"agent_session_id":"s-4d","command":["codex","app-server"],"created_at":null,"crew":"delta",)x"
         R"x("cwd":"/","dismissed":false,"effort":null,"holder":"quon-hold 0.1.0+b44d25cb6","id":"4d04",)x"
         R"x("lane":"agent","lost":"restart","lost_at":@NOW-86400@.0,"mode":null,"model":"gpt","reason":null,)x"
         R"x("recover":["quon-hold","recover","4d04"],"resumable":true,"source":"codex"},)x"
         R"x({"agent_session_id":null,"command":["sh"],"created_at":null,"crew":"gamma","cwd":"/",)x"
         R"x("dismissed":false,"effort":null,"holder":"quon-hold 0.1.0+b44d25cb6","id":"3c03","lane":"raw",)x"
         R"x("lost":"crash","lost_at":@NOW-10@.0,"mode":null,"model":null,"reason":null,)x"
         R"x("recover":["quon-hold","recover","3c03"],"resumable":true,"source":null}])x"
         "\n",
         "", 0},
        {{"end"}, "", "quon-hold: usage: quon-hold end <id>\n", 1},
        {{"end", "9999"}, "", "quon-hold: no session 9999\n", 2},
        {{"end", "../../x"}, "", "quon-hold: no session ../../x (a session id is 1 to 16 hexadecimal digits)\n", 2},
        {{"end", "8b08"}, "", tamsel, 3},
        {{"end", "3c03", "extra"}, "", "quon-hold: holder @DEAD@ is already gone; clearing the record\n", 0},
        {{"end", "e0e0"}, "", "quon-hold: holder 0 is already gone; clearing the record\n", 0},
        // An earlier boot's holder whose number another program has now.
        {{"end", "4d04"}, "", "quon-hold: holder @LIVE@ is already gone; clearing the record\n", 0},
        {{"attach"}, "", "quon-hold: usage: quon-hold attach <id> [--read-only]\n", 1},
        {{"attach", "--read-only"}, "", "quon-hold: usage: quon-hold attach <id> [--read-only]\n", 1},
        {{"attach", "1a01"}, "", "quon-hold: attach needs a terminal on stdin and stdout\n", 1},
    };
    for (const auto& c : cases) {
        // Several rows delete records, so the fixtures are written afresh before each one. Rows
        // can then be added or moved without regard to what the rows above them removed.
        TearDown();
        SetUp();
        std::string shown;
        // The brackets make an empty argument visible in a failure message: the row with one empty
        // word shows `[] `, the row without arguments shows nothing.
        for (const auto& arg : c.args) shown += "[" + arg + "] ";
        auto result = run(c.args);
        EXPECT_EQ(result.out, marks.fill(c.out)) << shown;
        EXPECT_EQ(result.err, marks.fill(c.err)) << shown;
        EXPECT_EQ(result.code, c.code) << shown;
    }
}

TEST_F(Cli, AnUnknownOptionStartsHolderModeWhichWantsAnId) {
    // A plain unknown word such as `Say` exits with 1 in the table above; 2 shows that an unknown
    // word with a leading dash takes another path.
    EXPECT_EQ(run({"-x"}).code, 2);
}

TEST_F(Cli, ListingsShowControlCharactersAndOnlySessions) {
    // A crew, command and folder holding escape sequences; and claude's empty MCP configuration.
    std::ofstream(dir / "9c09.json") << marks.fill(
        R"({"boot_id":"@BOOT@","command":["printf","\u001b[31mred"],"crew":"\u001b]0;x\u0007c","cwd":"/tmp/\u009bq",)"
        R"("holder":"quon-hold 0.1.0+b44d25cb6","holder_pid":@DEAD@,"lane":"raw","last_seen":@NOW-10@,"pid":77,)"
        R"("state":"idle","viewers":1})");
    // It has the .json ending of a record, so the listings must tell it from a session by
    // something other than the ending.
    std::ofstream(dir / "quon-empty-mcp.json") << R"({"mcpServers":{}})";
    for (const auto& args : std::vector<std::vector<std::string>>{{"list"}, {"list", "--recoverable"}}) {
        auto listed = run(args);
        EXPECT_EQ(listed.code, 0);
        // A raw escape or bell in a listing would be acted on by the user's terminal, so neither
        // byte may reach the output.
        EXPECT_EQ(listed.out.find_first_of("\x1b\x07"), std::string::npos) << listed.out;
        // U+009B is a control character that some terminals take as the start of an escape
        // sequence. It is searched for as its two UTF-8 bytes, because 9b by itself can also be
        // part of a harmless character.
        EXPECT_EQ(listed.out.find("\xc2\x9b"), std::string::npos) << listed.out;
        // Each control character comes out as four printable ones, backslash, x and two hex
        // digits, while the text around it stays as it was.
        EXPECT_NE(listed.out.find("9c09 \\x1b]0;x\\x07c"), std::string::npos) << listed.out;
        EXPECT_EQ(listed.out.find("quon-empty-mcp"), std::string::npos) << listed.out;
    }
    // The two text listings have different columns: the command appears in the plain one and the
    // folder in the recoverable one, so each is checked where it is shown.
    EXPECT_NE(run({"list"}).out.find("printf \\x1b[31mred"), std::string::npos);
    EXPECT_NE(run({"list", "--recoverable"}).out.find("/tmp/\\x9bq"), std::string::npos);
    EXPECT_EQ(run({"list", "--json"}).out.find("quon-empty-mcp"), std::string::npos);
}

TEST_F(Cli, RecoverableListingPrunesOldLossesOnly) {
    std::ofstream(dir / "6f06.sock") << "";
    std::ofstream(dir / "6f06.signals.log") << "kept\n";
    // The plain listing still shows the old record and leaves it in place; it is the recoverable
    // listing on the next line that removes it.
    EXPECT_NE(run({"list"}).out.find("6f06 "), std::string::npos);
    EXPECT_EQ(run({"list", "--recoverable"}).code, 0);
    EXPECT_FALSE(exists("6f06.json"));
    EXPECT_FALSE(exists("6f06.sock"));
    // Pruning takes the record and the socket but leaves the signals log. The record of 3c03, lost
    // ten seconds ago, stays too.
    EXPECT_TRUE(exists("6f06.signals.log"));
    EXPECT_TRUE(exists("3c03.json"));
    EXPECT_EQ(run({"list"}).out.find("6f06 "), std::string::npos);
}

// Covers three outcomes on one set of records: a gone holder with a socket file, one without, and
// a refused `end`, which must leave the record where it was.
TEST_F(Cli, EndClearsTheFilesOfAGoneHolderAndNothingElse) {
    std::ofstream(dir / "3c03.sock") << "";
    std::ofstream(dir / "3c03.signals.log") << "kept\n";
    EXPECT_EQ(run({"end", "3c03"}).code, 0);
    EXPECT_FALSE(exists("3c03.json"));
    EXPECT_FALSE(exists("3c03.sock"));
    EXPECT_TRUE(exists("3c03.signals.log"));
    // A gone holder without a socket file is cleared all the same.
    EXPECT_EQ(run({"end", "5e05"}).code, 0);
    EXPECT_FALSE(exists("5e05.json"));
    // Refused: the application's live holder keeps its files.
    EXPECT_EQ(run({"end", "8b08"}).code, 3);
    EXPECT_TRUE(exists("8b08.json"));
}

TEST_F(Cli, EndNeverReachesOutsideTheSessionsDirectory) {
    TempDir outside("qz-outside");
    std::ofstream(outside / "victim.json") << "{}";
    std::ofstream(outside / "victim.sock") << "";
    // Built so that an id simply joined to the sessions directory, with .json or .sock added,
    // would climb out of it and name the victim files when both temporary directories share a
    // parent.
    std::string relative = "../" + fs::path(outside.path()).filename().string() + "/victim";
    auto result = run({"end", relative});
    // The same code as for an unknown session: the text is not 1 to 16 hexadecimal digits, so it
    // is turned down as an id.
    EXPECT_EQ(result.code, 2);
    EXPECT_TRUE(fs::exists(outside / "victim.json"));
    EXPECT_TRUE(fs::exists(outside / "victim.sock"));
}

TEST(CliEnd, EndsALiveHolder) {
    TempDir dir("qz-end");
    // The programs below are started without extra variables, so they find the sessions directory
    // through this process's environment. It is declared before the session, and therefore
    // outlives it.
    ScopedEnv sessions("VORN_SESSIONS_DIR", dir.path());
    Session session(dir.path(), "e1d0", {"/bin/sh", "-c", "sleep 1000"});
    // `end` finds its holder through the record, so the test waits until the holder has written
    // its number there.
    ASSERT_TRUE(session.record_shows([](const nlohmann::json& r) { return r.contains("holder_pid"); }));
    session.first = HolderClient();  // leave the holder without viewers

    auto started = std::chrono::steady_clock::now();
    // Started in the background, not run to its end: the holder stays a zombie until this test
    // reaps it, so a blocking call here would hold up the reaping on the next line.
    RunningProgram end(holder_program(), {"end", "e1d0"}, {});
    // The holder is this test's child: reap it as soon as it exits so that it does not linger.
    EXPECT_EQ(session.holder.wait_exit(10).has_value(), true);
    auto result = end.finish();
    EXPECT_EQ(result.out, "ended e1d0\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The log line shows that the holder was ended by the kill request on its socket and not by a
    // signal.
    EXPECT_NE(session.holder.log().find("kill requested by"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "e1d0.json"));
}

TEST(CliEnd, AHolderThatDoesNotTakeTheKillOpIsEndedBySignalsAndEndSaysWhich) {
    struct Case {
        const char* name;
        // Run once the session is up and its viewer gone, just before `end` starts.
        std::function<void(HolderProcess&)> hinder;
        std::vector<std::string> said;  // after "quon-hold: holder <pid> "
        // A holder that handles SIGTERM exits with 0; one killed by SIGKILL is reported as 128 +
        // 9, that is 137.
        int holder_exit;
    };
    // With the socket file unlinked, nothing new can connect, but the holder still runs and ends
    // on SIGTERM. A stopped process does not act on SIGTERM until it is continued, whereas SIGKILL
    // takes effect at once, so the second case needs both steps.
    const std::vector<Case> cases = {
        {"its socket is gone", [](HolderProcess& h) { ::unlink(h.path("sock").c_str()); },
         {"did not take the kill op; sent SIGTERM"}, 0},
        {"it is stopped", [](HolderProcess& h) { ::kill(h.pid(), SIGSTOP); },
         {"did not take the kill op; sent SIGTERM", "did not end on SIGTERM; sent SIGKILL"}, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("qz-end");
        ScopedEnv sessions("VORN_SESSIONS_DIR", dir.path());
        Session session(dir.path(), "e2d0", {"sleep", "1000"});
        // Waits until the program inside the session has a real number. A missing value reads as
        // 0, and that must not reach the `kill` calls below, where 0 means the test's own process
        // group.
        ASSERT_TRUE(session.record_shows([](const nlohmann::json& r) { return r.value("pid", 0) > 1; }));
        const int child = session.holder.record().value("pid", 0);
        session.first = HolderClient();
        c.hinder(session.holder);

        RunningProgram end(holder_program(), {"end", "e2d0"}, {});
        EXPECT_EQ(session.holder.wait_exit(15), c.holder_exit);
        auto result = end.finish();
        std::string said;
        for (const auto& line : c.said)
            said += "quon-hold: holder " + std::to_string(session.holder.pid()) + " " + line + "\n";
        // An exact comparison, so a missing, extra or reordered step fails the test as well.
        EXPECT_EQ(result.err, said);
        EXPECT_EQ(result.out, "ended e2d0\n");
        EXPECT_EQ(result.code, 0);
        // Nothing of the session is left: its files, or its program.
        EXPECT_FALSE(fs::exists(dir / "e2d0.json"));
        EXPECT_FALSE(fs::exists(dir / "e2d0.sock"));
        // The program is the holder's child, not this test's, so the test cannot reap it. Once the
        // holder is gone it may linger as a zombie that still answers signal 0, and that counts as
        // ended.
        EXPECT_TRUE(eventually([&] { return ::kill(child, 0) != 0 || process_is_zombie(child); }, 10,
                               [] { ::poll(nullptr, 0, 20); }));
        // Keeps a failed check from leaving a long sleep behind on the machine.
        if (::kill(child, 0) == 0 && !process_is_zombie(child)) ::kill(child, SIGKILL);
    }
}

// The counterpart of 4d04 in the table: there the recorded number belongs to an unrelated program
// and the holder counts as gone, here it still belongs to the holder, which must count as alive
// despite the foreign mark.
TEST(CliEnd, AHolderWhoseRecordNamesAnotherBootStaysAliveUntilEndEndsIt) {
    // Older holders marked their records with the boot time, which moves when the wall clock is
    // stepped: the mark no longer matches while the holder runs on.
    TempDir dir("qz-end");
    ScopedEnv sessions("VORN_SESSIONS_DIR", dir.path());
    Session session(dir.path(), "e3d0", {"sleep", "1000"});
    ASSERT_TRUE(session.record_shows([](const nlohmann::json& r) { return r.value("pid", 0) > 1; }));
    const int child = session.holder.record().value("pid", 0);
    session.first = HolderClient();
    // Stopped, the holder no longer rewrites its record with its own mark.
    ::kill(session.holder.pid(), SIGSTOP);
    // Read after the stop, so the copy that is edited and later compared is the last one the
    // holder wrote.
    auto record = session.holder.record();
    record["boot_id"] = "boottime:1.000000";
    std::ofstream(dir / "e3d0.json.edit") << record.dump();
    // Renaming puts the edited record in place in one step, so no reader can meet a half-written
    // file.
    ASSERT_EQ(::rename((dir / "e3d0.json.edit").c_str(), (dir / "e3d0.json").c_str()), 0);
    auto quon = [](const std::vector<std::string>& args) { return run_program(holder_program(), args, {}); };

    // With exceptions off, output that is not JSON gives a discarded value, which fails the array
    // check on the next line instead of throwing.
    auto listed = nlohmann::json::parse(quon({"list", "--json"}).out, nullptr, false);
    ASSERT_TRUE(listed.is_array() && listed.size() == 1) << listed.dump();
    EXPECT_EQ(listed[0].value("holder_alive", false), true);
    // A session whose holder lives is not lost, so there is nothing to offer for recovery.
    EXPECT_EQ(quon({"list", "--recoverable", "--json"}).out, "[]\n");
    for (const char* verb : {"dismiss", "recover"})
        EXPECT_EQ(quon({verb, "e3d0"}).out, R"({"error":"refused","id":"e3d0","ok":false,"reason":"holder_alive"})" "\n");
    EXPECT_EQ(session.holder.record(), record) << "nothing was written over the live session";

    // `end` ends the holder (stopped, it takes no kill op and no SIGTERM) before its files go.
    RunningProgram end(holder_program(), {"end", "e3d0"}, {});
    // Reaped here, before `finish`, because `end` is waiting for this holder to disappear.
    EXPECT_EQ(session.holder.wait_exit(15), 128 + SIGKILL);
    auto result = end.finish();
    const std::string holder = "quon-hold: holder " + std::to_string(session.holder.pid());
    EXPECT_EQ(result.err, holder + " did not take the kill op; sent SIGTERM\n" + holder +
                              " did not end on SIGTERM; sent SIGKILL\n");
    EXPECT_EQ(result.out, "ended e3d0\n");
    EXPECT_FALSE(fs::exists(dir / "e3d0.json"));
    EXPECT_FALSE(fs::exists(dir / "e3d0.sock"));
    EXPECT_TRUE(eventually([&] { return ::kill(child, 0) != 0 || process_is_zombie(child); }, 10,
                           [] { ::poll(nullptr, 0, 20); }));
    if (::kill(child, 0) == 0 && !process_is_zombie(child)) ::kill(child, SIGKILL);
}

// The outcome between ended and gone: the recorded process exists, yet nothing shows that it is a
// holder. `end` then sends no signal, exits with 4 and keeps the record. A signal sent by mistake
// would hit the test run itself.
TEST(CliEnd, ALiveHolderWhoseSocketIsGoneDoesNotAnswer) {
    TempDir dir("qz-end");
    ScopedEnv sessions("VORN_SESSIONS_DIR", dir.path());
    // The recorded process is alive but holds no session (it is this test): it is never signalled.
    std::ofstream(dir / "abc.json") << R"({"holder":"quon-hold 0.1.0+b44d25cb6","holder_pid":)" << ::getpid() << "}";
    auto result = run_program(holder_program(), {"end", "abc"}, {});
    EXPECT_EQ(result.err,
              "quon-hold: holder " + std::to_string(::getpid()) + " is alive but its socket does not answer\n");
    EXPECT_EQ(result.code, 4);
    EXPECT_TRUE(fs::exists(dir / "abc.json"));
}

}  // namespace
}  // namespace vorn::test
