// The session verbs of quon-hold run as programs: the op verbs and `events` against stand-in holders
// (answering, refusing, stalled, gone), `dismiss` and `recover` on lost records, and `new`.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/FakeHolder.h"

namespace vorn::test {
namespace {

using nlohmann::json;
using Args = std::vector<std::string>;

// Runs quon-hold verbs as child processes on a temporary sessions directory and checks their exit
// code, printed JSON, and in places the time they took. The tests write session records as
// <id>.json and, where a holder has to play a part, put a FakeHolder on <id>.sock beside it with a
// small script for its side of the talk. Both have to be in place before the verb runs, since the
// verb finds them by id through VORN_SESSIONS_DIR. A record with the test program's own pid stands
// for a live holder; one with another boot id stands for a lost session.
constexpr const char* kId = "00c0ffee";
constexpr const char* kOtherBoot = "boottime:1.000000";  // a lost session from before a restart

class SessionVerbs : public ::testing::Test {
protected:
    SessionVerbs() : dir_("i8v"), sessions_("VORN_SESSIONS_DIR", dir_.path()) {}
    // For "00c0ffee" and "sock" this gives <dir>/00c0ffee.sock, the pair of names by which a
    // record and its holder's socket belong together.
    std::string path(const std::string& id, const std::string& extension) const {
        return dir_ / (id + "." + extension);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // verb is started. An existing file is replaced, not added to.
    void write_text(const std::string& file, const std::string& text) const { std::ofstream(file) << text; }
    void write_record(const std::string& id, const json& record) const { write_text(path(id, "json"), record.dump()); }
    VerbResult run(const Args& args) { return run_verb(args); }

    // A live agent session whose holder is the fake.
    static json agent_record(bool cli_answers = false) {
        // The fake is an object inside this test program, so the program's own pid is a holder
        // that lives as long as the test does.
        return {{"lane", "agent"}, {"holder_pid", ::getpid()}, {"cli_answers", cli_answers}};
    }

    // Declared before sessions_, which takes its path in the constructor. Destruction goes the
    // other way round: the variable is put back first, then the folder goes.
    TempDir dir_;
    ScopedEnv sessions_;
};

// A holder that sends its status object on connecting, takes the op and stays quiet.
void quiet_holder(FakeHolder& self, int fd) {
    FakeHolder::send_frame(fd, 'j', R"({"state":"idle"})");
    self.read_op(fd);
    // Returning from the script closes the connection, and a closed connection is a failure to the
    // verb. Silence counts as acceptance only while the connection stays open.
    self.hold_open(fd);
}

TEST_F(SessionVerbs, OpVerbsSendTheirOpAndTakeSilenceAsSuccess) {
    // The table below holds an `answer` case, which is refused unless the record has cli_answers
    // set.
    write_record(kId, agent_record(true));
    // Words after the id are joined with single spaces: "hello" and "world" give "hello world",
    // while "big" and an empty word give "big " with its trailing space. `interrupt` drops extra
    // words. `answer` takes --pattern ahead of its own arguments and accepts a value that starts
    // with a dash, so "-p*" is not read as an option.
    struct Case {
        Args args;
        json op;
    } cases[] = {
        {{"say", kId, "hello", "world"}, {{"op", "say"}, {"text", "hello world"}}},
        {{"set-model", kId, "big", ""}, {{"op", "set_model"}, {"model", "big "}}},
        {{"set-mode", kId, "plan"}, {{"op", "set_mode"}, {"mode", "plan"}}},
        {{"set-effort", kId, "huge"}, {{"op", "set_effort"}, {"effort", "huge"}}},
        {{"interrupt", kId, "ignored"}, {{"op", "interrupt"}}},
        {{"answer", kId, "--pattern", "-p*", "r1", "yes", "please"},
         {{"answer", "yes please"}, {"id", "r1"}, {"op", "answer"}, {"pattern", "-p*"}, {"via", "cli"}}},
    };
    for (const auto& c : cases) {
        // A new fake for each case starts with no received ops, so the count of exactly 1 below
        // belongs to this run alone.
        FakeHolder holder(path(kId, "sock"), quiet_holder);
        auto result = run(c.args);
        EXPECT_EQ(result.code, 0) << c.args[0] << result.err;
        // The comparison is on exact text, which works because nlohmann's default object dumps its
        // keys in alphabetical order.
        EXPECT_EQ(result.out, json({{"id", kId}, {"ok", true}, {"op", c.op["op"]}}).dump() + "\n");
        EXPECT_GE(result.seconds, 0.55) << "an accepted op is only known after the reply window";
        // The fake notes the op on its own side, apart from the verb's exit, so the list is
        // polled; the index on the next line is valid only once it holds an entry.
        ASSERT_TRUE(eventually([&] { return holder.received().size() == 1; }, 5));
        EXPECT_EQ(holder.received()[0], c.op);
    }
}

TEST_F(SessionVerbs, RefusalIsReportedWithTheHoldersReason) {
    write_record(kId, agent_record());
    FakeHolder holder(path(kId, "sock"), [](FakeHolder& self, int fd) {
        FakeHolder::send_frame(fd, 'j', R"({"state":"idle"})");
        // An event ahead of the refusal: the verb has to pass over it and go on reading until the
        // refusal arrives.
        FakeHolder::send_frame(fd, 'e', R"({"seq":1})");
        self.read_op(fd);
        FakeHolder::send_frame(fd, 'j', R"({"op":"refused","reason":"say needs text"})");
        self.hold_open(fd);
    });
    // An empty text still counts as an argument, so the verb's usage check lets it through and the
    // holder is the one to refuse it. Leaving the text out altogether is a usage error with code
    // 1.
    auto result = run({"say", kId, ""});
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.out, R"({"error":"refused","id":"00c0ffee","ok":false,"op":"say","reason":"say needs text"})" "\n");
    EXPECT_LT(result.seconds, 5);
    EXPECT_EQ(holder.received().at(0), json({{"op", "say"}, {"text", ""}}));
}

// A holder that stalls, dies or is gone never makes an op verb report success.
TEST_F(SessionVerbs, OpVerbsFailWhenTheHolderDoesNotAnswer) {
    write_record(kId, agent_record());
    const std::string no_answer = R"({"error":"holder_did_not_answer","id":"00c0ffee","ok":false})" "\n";
    {
        SCOPED_TRACE("no socket");
        auto result = run({"say", kId, "hi"});
        EXPECT_EQ(result.code, 4);
        EXPECT_EQ(result.out, no_answer);
    }
    {
        SCOPED_TRACE("stalled: connection taken by the kernel, nobody reads or writes");
        // With no script the connect succeeds but no byte ever comes back, so only the verb's own
        // time limit can end the run.
        FakeHolder stalled(path(kId, "sock"), nullptr, false);
        auto result = run({"set-model", kId, "m"});
        EXPECT_EQ(result.code, 4);
        EXPECT_EQ(result.out, no_answer);
        EXPECT_LT(result.seconds, 5);
    }
    {
        SCOPED_TRACE("closes without a word");
        // The script returns at once, which closes the connection before any status is sent.
        FakeHolder dying(path(kId, "sock"), [](FakeHolder&, int) {});
        auto result = run({"interrupt", kId});
        EXPECT_EQ(result.code, 4);
        // Whether the op is written before the close lands is a race: a refused write is the
        // "write_failed" answer, and either way the verb must not report success.
        const std::string write_failed = R"({"error":"write_failed","id":"00c0ffee","ok":false})" "\n";
        EXPECT_TRUE(result.out == no_answer || result.out == write_failed) << result.out;
    }
    {
        SCOPED_TRACE("sends its status, then closes: a holder that takes an op keeps the connection");
        FakeHolder closing(path(kId, "sock"), [](FakeHolder& self, int fd) {
            FakeHolder::send_frame(fd, 'j', R"({"state":"idle"})");
            // Taking the op before closing lets the verb's write go through, so there is one
            // possible answer here, unlike in the block above.
            self.read_op(fd);
        });
        auto result = run({"say", kId, "bye"});
        EXPECT_EQ(result.code, 4);
        EXPECT_EQ(result.out, no_answer);
    }
}

TEST_F(SessionVerbs, OpVerbsCheckArgumentsRecordAndLane) {
    // Three records for three ways to fail: 0a is a terminal session, 0b cannot be parsed, and 0c
    // is an agent session without cli_answers. 0d is used below but has no record.
    write_record("0a", {{"lane", "raw"}, {"holder_pid", ::getpid()}});
    write_text(path("0b", "json"), "not json");
    write_record("0c", agent_record(false));
    // Arguments are checked before the record: `say 0a` without a text is a usage error although
    // 0a is also in the wrong lane. In the `answer` case --pattern and its value are taken out
    // first, which leaves two of the three arguments needed. A missing record gives code 2, while
    // an unreadable one gives code 3 with a null lane.
    struct Case {
        Args args;
        int code;
        std::string out, err;
    } cases[] = {
        {{"say", "0a"}, 1, "", "quon-hold: usage: quon-hold say <id> <text>\n"},
        {{"set-model"}, 1, "", "quon-hold: usage: quon-hold set-model <id> <model>\n"},
        {{"set-mode", "0a"}, 1, "", "quon-hold: usage: quon-hold set-mode <id> <mode>\n"},
        {{"set-effort", "0a"}, 1, "", "quon-hold: usage: quon-hold set-effort <id> <low|medium|high|xhigh|max>\n"},
        {{"interrupt"}, 1, "", "quon-hold: usage: quon-hold interrupt <id>\n"},
        {{"answer", "0c", "r", "--pattern", "p"}, 1, "",
         "quon-hold: usage: quon-hold answer <id> <request_id> <answer> [--pattern P]\n"},
        {{"events"}, 1, "", "quon-hold: usage: quon-hold events <id> [--since N] [--wait SECS]\n"},
        {{"say", "0d", "hi"}, 2, R"({"error":"no_such_session","id":"0d","ok":false})" "\n", ""},
        {{"say", "../0a", "hi"}, 2, R"({"error":"no_such_session","id":"../0a","ok":false})" "\n", ""},
        {{"say", "0a", "hi"}, 3, R"({"error":"not_an_agent_session","id":"0a","lane":"raw","ok":false})" "\n", ""},
        {{"set-mode", "0b", "x"}, 3, R"({"error":"not_an_agent_session","id":"0b","lane":null,"ok":false})" "\n", ""},
        {{"events", "0a"}, 3, R"({"error":"not_an_agent_session","id":"0a","ok":false})" "\n", ""},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        EXPECT_EQ(result.code, c.code) << c.args[0];
        EXPECT_EQ(result.out, c.out) << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
    }
}

TEST_F(SessionVerbs, AnswerWithoutCliAnswersIsRefusedWithoutConnecting) {
    write_record(kId, agent_record(false));
    // This fake would accept the op. It is here so that zero connections proves the refusal came
    // from the record alone.
    FakeHolder holder(path(kId, "sock"), quiet_holder);
    auto result = run({"answer", kId, "r1", "yes"});
    EXPECT_EQ(result.code, 3);
    auto answer = result.answer();
    EXPECT_EQ(answer["error"], "refused");
    EXPECT_EQ(answer["op"], "answer");
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the reason may change freely.
    EXPECT_EQ(answer["reason"].get<std::string>().rfind("this session was not created with --allow-cli-answers;", 0), 0u);
    EXPECT_EQ(holder.connections(), 0);
}

TEST_F(SessionVerbs, EventsPrintsKeptEventsAfterSince) {
    // The record numbers the lines made so far, as a holder's does: the replay is read to its end
    // however slowly a busy machine delivers it.
    json record = agent_record();
    record["seq"] = 5;
    write_record(kId, record);
    FakeHolder holder(path(kId, "sock"), [](FakeHolder& self, int fd) {
        FakeHolder::send_frame(fd, 'j', R"({"state":"idle"})");
        for (int seq = 1; seq <= 5; ++seq)
            FakeHolder::send_frame(fd, 'e', R"({"type":"x","seq":)" + std::to_string(seq) + "}");
        // Neither this frame nor the next may show up in the output: one has no seq to compare
        // with --since, the other is no JSON.
        FakeHolder::send_frame(fd, 'e', R"({"type":"no seq"})");
        FakeHolder::send_frame(fd, 'e', "not json");
        self.hold_open(fd);
    });
    auto all = run({"events", kId});
    EXPECT_EQ(all.code, 0);
    std::string expected;
    // The frames were sent with "type" first and are expected with "seq" first: the verb prints
    // the parsed event anew, not the bytes it received.
    for (int seq = 1; seq <= 5; ++seq) expected += R"({"seq":)" + std::to_string(seq) + R"(,"type":"x"})" "\n";
    EXPECT_EQ(all.out, expected);

    // --since is exclusive: 5 leaves nothing, and "+3" is read as 3 and leaves 4 and 5. A value
    // that is no number counts as if the flag were not given, so "nope" prints all five and "soon"
    // does not wait. Code 5 is for a valid wait that ran out with nothing newer.
    struct Case {
        Args flags;
        int code;
        std::string out;
    } cases[] = {
        {{"--since", "5"}, 0, ""},
        {{"--since", "+3", "--wait", "10"}, 0, R"({"seq":4,"type":"x"})" "\n" R"({"seq":5,"type":"x"})" "\n"},
        {{"--since", "nope"}, 0, expected},
        {{"--wait", "soon", "--since", "5"}, 0, ""},
        {{"--since", "5", "--wait", "1"}, 5, ""},
    };
    for (const auto& c : cases) {
        Args args = {"events", kId};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        auto result = run(args);
        EXPECT_EQ(result.code, c.code) << testing::PrintToString(c.flags);
        EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.flags);
        EXPECT_LT(result.seconds, 5) << "a wait ends as soon as a newer event is there";
        if (c.code == 5) {
            // The bound lies above the 1 second asked for, so a run that ended right at 1 second
            // would fail too.
            EXPECT_GE(result.seconds, 1.3);
        }
    }
}

TEST_F(SessionVerbs, EventsFromAHolderThatSaysNothingIsNoAnswer) {
    write_record(kId, agent_record());
    FakeHolder stalled(path(kId, "sock"), nullptr, false);
    // The short wait does not turn this into code 5, which means that a holder answered but had
    // nothing newer. A holder that never spoke is code 4.
    auto result = run({"events", kId, "--wait", "0.2"});
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.out, R"({"error":"holder_did_not_answer","id":"00c0ffee","ok":false})" "\n");
}

TEST_F(SessionVerbs, DismissMarksALostSessionOnce) {
    // The crew field plays no part in dismissing; it is there to show that the rewrite keeps
    // fields it does not touch.
    const json lost = {{"lane", "raw"}, {"holder_pid", 999999}, {"boot_id", kOtherBoot}, {"crew", "c"}};
    write_record(kId, lost);
    auto first = run({"dismiss", kId});
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.out, R"({"dismissed":true,"id":"00c0ffee","ok":true})" "\n");
    auto record = read_json_file(path(kId, "json"));
    EXPECT_EQ(record["dismissed"], true);
    EXPECT_TRUE(record["dismissed_at"].is_number());
    // Unix time in seconds; a clock that counts from boot would stay far below this bound.
    EXPECT_GT(record["dismissed_at"].get<double>(), 1.7e9);
    EXPECT_EQ(record["crew"], "c");
    EXPECT_EQ(record["holder_pid"], 999999);
    struct stat st{};
    ASSERT_EQ(::stat(path(kId, "json").c_str(), &st), 0);
    // The mask drops the file type bits. write_text left the mode to the umask, so owner-only
    // access has to come from the verb's rewrite.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto second = run({"dismiss", kId});
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.out, R"({"already":"dismissed","id":"00c0ffee","ok":true})" "\n");
    // The whole record is compared, dismissed_at included, so a second dismissal that stamped a
    // new time would fail.
    EXPECT_EQ(read_json_file(path(kId, "json")), record);
}

TEST_F(SessionVerbs, DismissAndRecoverRefusals) {
    const json live = {{"lane", "raw"}, {"holder_pid", ::getpid()}};
    write_record("0a", live);
    write_record("0b", {{"lane", "agent"}});
    write_text(path("0c", "json"), "[1,");
    // The cwd exists here, so the missing agent_session_id is what stops the recovery. The next
    // record has the id but a cwd that is gone.
    write_record("0d", {{"lane", "agent"}, {"source", "claude"}, {"holder_pid", 5}, {"boot_id", kOtherBoot},
                        {"cwd", dir_.path()}});
    write_record("0e", {{"lane", "agent"}, {"source", "claude"}, {"holder_pid", 5}, {"boot_id", kOtherBoot},
                        {"cwd", dir_ / "gone"}, {"agent_session_id", "s"}});
    // --fresh may stand before or after the id but is never taken for one, and it does not
    // override a live holder. Dismissing 0f succeeds because a session without a record is already
    // what the caller wants. 0b has a record but no holder_pid, and counts as no session.
    struct Case {
        Args args;
        int code;
        std::string out, err;
    } cases[] = {
        {{"dismiss"}, 1, "", "quon-hold: usage: quon-hold dismiss <id>\n"},
        {{"recover"}, 1, "", "quon-hold: usage: quon-hold recover <id> [--fresh]\n"},
        {{"recover", "--fresh"}, 1, "", "quon-hold: usage: quon-hold recover <id> [--fresh]\n"},
        {{"dismiss", "0f"}, 0, R"({"already":"gone","id":"0f","ok":true})" "\n", ""},
        // Ids are checked like everywhere else: never "gone", never a path outside the directory.
        {{"dismiss", "../i8v"}, 2, R"({"error":"no_such_session","id":"../i8v","ok":false})" "\n", ""},
        {{"recover", "x/0a"}, 2, R"({"error":"no_such_session","id":"x/0a","ok":false})" "\n", ""},
        {{"dismiss", "0a"}, 3, R"({"error":"refused","id":"0a","ok":false,"reason":"holder_alive"})" "\n", ""},
        {{"recover", "0a", "--fresh"}, 3, R"({"error":"refused","id":"0a","ok":false,"reason":"holder_alive"})" "\n", ""},
        {{"dismiss", "0b"}, 2, R"({"error":"no_such_session","id":"0b","ok":false})" "\n", ""},
        {{"recover", "0c"}, 2, R"({"error":"no_such_session","id":"0c","ok":false})" "\n", ""},
        {{"recover", "0d"}, 6,
         R"({"error":"vendor_no_resume","hint":"recover --fresh starts a new conversation in the same place",)"
         R"("id":"0d","ok":false,"reason":"no_session_id","source":"claude"})" "\n", ""},
        {{"recover", "--fresh", "0e"}, 1,
         json({{"cwd", dir_ / "gone"}, {"error", "cwd_missing"}, {"id", "0e"}, {"ok", false}}).dump() + "\n", ""},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        EXPECT_EQ(result.code, c.code) << testing::PrintToString(c.args);
        EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.args);
    }
    // A refused verb leaves the record as it was, so the session can still be tried again.
    EXPECT_EQ(read_json_file(path("0a", "json")), live);
    EXPECT_TRUE(std::filesystem::exists(path("0d", "json")));
}

// Ends the holder (and its program) of session `id` when the test is done with it.
struct HolderCleanup {
    std::string record_path;
    ~HolderCleanup() {
        // Read when the guard goes, not when it is made, so pids that the holder writes in between
        // are found.
        auto record = read_json_file(record_path);
        if (!record.is_object()) return;
        // An absent key reads as 0 and is skipped. That matters, because kill with 0 signals the
        // caller's whole process group; a negative number means a group as well, 1 is init, and
        // the test's own pid would end the test.
        for (const char* key : {"pid", "holder_pid"})
            if (record.value(key, 0) > 1 && record.value(key, 0) != ::getpid()) ::kill(record.value(key, 0), SIGKILL);
    }
};

TEST_F(SessionVerbs, RecoverRerunsALostTerminalSessionInANewHolder) {
    write_record(kId, {{"lane", "raw"}, {"holder_pid", 999999}, {"boot_id", kOtherBoot}, {"crew", "ops"},
                       {"cwd", dir_.path()}, {"command", {"sleep", 7, "1000"}}, {"model", "carried only for agents"}});
    // An empty plain file takes the place of the old holder's socket; the last check expects the
    // recovery to remove it.
    write_text(path(kId, "sock"), "");
    auto start = std::chrono::steady_clock::now();
    // Started without waiting, because `recover` cannot finish until the steps below have given
    // the new holder its viewer.
    RunningProgram verb(holder_program(), {"recover", kId}, {});
    // A terminal holder waits for its first viewer before it writes its record: be that viewer.
    std::string new_socket;
    ASSERT_TRUE(eventually([&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            auto name = entry.path().filename().string();
            // Eight characters of id plus ".sock" make 13. The lost session's own socket file has
            // that length too, so it is ruled out by name.
            if (name.size() == 13 && name.ends_with(".sock") && name != std::string(kId) + ".sock")
                new_socket = entry.path().string();
        }
        return !new_socket.empty();
    }, 10, [] { ::poll(nullptr, 0, 10); }));
    const std::string new_id = std::filesystem::path(new_socket).stem().string();
    // Declared after verb, so it is destroyed first: when an assertion ends the test early, the
    // holder is killed before verb's destructor waits for the program.
    HolderCleanup cleanup{path(new_id, "json")};
    auto viewer = HolderClient::connect(new_socket);
    ASSERT_TRUE(viewer);
    viewer->send_json({{"op", "resize"}, {"cols", 80}, {"rows", 24}});
    auto result = timed_finish(verb, start);
    ASSERT_EQ(result.code, 0) << result.out << result.err;
    auto answer = result.answer();
    EXPECT_EQ(answer["id"], new_id);
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["recovered_from"], kId);
    EXPECT_EQ(answer["restored"], json::object());
    EXPECT_EQ(answer["resumed"], false);
    EXPECT_EQ(answer["record"]["recovered_from"], kId);
    EXPECT_EQ(answer["record"]["crew"], "ops");
    // The number 7 in the recorded command is dropped and the strings are kept in order. Two plain
    // strings in the braces make a JSON array, not a key with its value.
    EXPECT_EQ(answer["record"]["command"], json({"sleep", "1000"}));
    EXPECT_FALSE(std::filesystem::exists(path(kId, "json")));
    EXPECT_FALSE(std::filesystem::exists(path(kId, "sock")));
}

TEST_F(SessionVerbs, NewChecksItsArgumentsBeforeStartingAnything) {
    // Agent names are matched with their case, so "Claude" is refused. The cwd is looked at before
    // any holder is started, and its error has no id since no session was made.
    struct Case {
        Args args;
        int code;
        std::string out, err;
    } cases[] = {
        {{"new"}, 1, "",
         "quon-hold: usage: quon-hold new --agent <claude|codex|grok|drane> [--crew NAME] [--cwd DIR] "
         "[--allow-cli-answers] [-- <vendor args>]\n"},
        {{"new", "--agent", "Claude"}, 1, "", "quon-hold: --agent Claude: expected claude, codex, grok or drane\n"},
        {{"new", "--agent", "grok", "--cwd", dir_ / "nowhere"}, 1,
         json({{"cwd", dir_ / "nowhere"}, {"error", "cwd_missing"}, {"ok", false}}).dump() + "\n", ""},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        EXPECT_EQ(result.code, c.code) << testing::PrintToString(c.args);
        EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.args);
    }
    // Counts whatever the refused runs left in the sessions directory: no record, socket or other
    // file may be there.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) ++files;
    EXPECT_EQ(files, 0u);
}

TEST_F(SessionVerbs, NewReportsAHolderThatNeverMakesItsSocket) {
    // The holder refuses a sessions directory that is a symbolic link and stops before its socket.
    std::filesystem::create_directory(dir_ / "real");
    std::filesystem::create_directory_symlink(dir_ / "real", dir_ / "link");
    // Overrides the fixture's directory for this test only. It is destroyed before the fixture, so
    // the variable goes back to the plain folder first.
    ScopedEnv linked("VORN_SESSIONS_DIR", dir_ / "link");
    auto result = run({"new", "--agent", "grok", "--cwd", dir_.path()});
    EXPECT_EQ(result.code, 4);
    auto answer = result.answer();
    EXPECT_EQ(answer["error"], "holder_did_not_answer");
    EXPECT_EQ(answer["ok"], false);
    // The id is reported even though the session never came up: eight characters, the length the
    // socket names have.
    EXPECT_EQ(answer["id"].get<std::string>().size(), 8u);
    // The holder's end is its answer, with its reason, as soon as it is known.
    EXPECT_EQ(answer.value("detail", "").rfind("unsafe sessions directory: ", 0), 0u) << result.out;
}

}  // namespace
}  // namespace vorn::test
