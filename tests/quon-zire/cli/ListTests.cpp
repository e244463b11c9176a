// The entries, rows and lines of `list` and `list --recoverable`, and the listing over a directory.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quon-zire/cli/ListEntry.h"
#include "quon-zire/cli/ListVerb.h"
#include "quon-zire/cli/RecoverableRow.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

using nlohmann::json;

TEST(ListEntry, CopiesMembersAndFillsDefaults) {
    // Known members are copied, the unknown "extra" is dropped and missing ones become null,
    // except that lane falls back to "raw" and holder to the fixed text. The entry is an orphan
    // because its holder lives and its viewer count is 0.
    auto entry = list_entry("ab", {{"crew", "c"}, {"holder_pid", 12}, {"viewers", 0}, {"extra", 1}}, true);
    EXPECT_EQ(entry.dump(), R"({"agent_state":null,"cli_answers":null,"command":null,"crew":"c","cwd":null,)"
                            R"x("holder":"vorn-hold (tamsel)","holder_alive":true,"holder_pid":12,"id":"ab",)x"
                            R"("lane":"raw","orphan":true,"pid":null,"source":null,"state":null,"viewers":0})");
    // Defaults fill only missing members: a null holder stays null and a lane of the wrong type is
    // copied as it is. Numbers are stricter. Viewers given as the text "2" becomes null and leaves
    // orphan null too, and a holder_pid of 3.0 is not an integer, so it becomes 0.
    auto kept = list_entry("ab", {{"holder", nullptr}, {"lane", 5}, {"viewers", "2"}, {"holder_pid", 3.0}}, false);
    EXPECT_TRUE(kept["holder"].is_null());
    EXPECT_EQ(kept["lane"], 5);
    EXPECT_TRUE(kept["orphan"].is_null());
    EXPECT_TRUE(kept["viewers"].is_null());
    EXPECT_EQ(kept["holder_pid"], 0);
}

TEST(ListEntry, TextLines) {
    // The crew is padded to 10 characters and the state to 14, and longer text is not cut. Padding
    // counts characters, not bytes: "ßßß" is six bytes but fills three places. An agent lane shows
    // source:agent_state and falls back to state when agent_state is null. The number inside the
    // command is skipped, a pid of the wrong type is printed as JSON with its quotes, and a
    // missing viewer count prints as a question mark.
    struct Case {
        json record;
        bool alive;
        std::string line;
    } cases[] = {
        {{{"crew", "alpha"}, {"state", "idle"}, {"holder_pid", 10}, {"pid", 11}, {"viewers", 2},
          {"command", {"bash", 7, "-l"}}},
         true, "ab alpha      idle           holder=10 pid=11 viewers=2 bash -l\n"},
        {{{"lane", "agent"}, {"source", "claude"}, {"agent_state", "WORKING"}, {"state", "working"}},
         false, "ab            claude:WORKING holder=0(dead) pid=null viewers=? \n"},
        {{{"lane", "agent"}, {"source", "claude"}, {"agent_state", nullptr}, {"state", "working"}, {"pid", "x"}},
         false, "ab            working        holder=0(dead) pid=\"x\" viewers=? \n"},
        {{{"crew", "a-very-long-crew"}, {"state", "é"}}, false,
         "ab a-very-long-crew é              holder=0(dead) pid=null viewers=? \n"},
        {{{"crew", "ßßß"}}, false, "ab ßßß                       holder=0(dead) pid=null viewers=? \n"},
    };
    for (const auto& c : cases) EXPECT_EQ(list_line(list_entry("ab", c.record, c.alive)), c.line) << c.record.dump();
}

TEST(RecoverableRow, LossAndTime) {
    const std::string id = "797ae98c-d3a2-46a6-9a1d-3870a967cbe4", other = "0b0b0b0b-0000-4000-8000-000000000000";
    const CurrentBoot boot{id, "boottime:5.000000"};
    // A mark is compared with the current value of its own kind, boot id with boot id and boot
    // time with boot time. A difference means restart and a match means crash. When the current
    // value of that kind is empty the answer is crash, since no restart can be shown. An empty
    // mark, or one that is not text, gives unknown.
    struct Case {
        json mark;
        CurrentBoot boot;
        std::string lost;
    } cases[] = {
        {other, boot, "restart"},
        {id, boot, "crash"},
        {other, {"", "boottime:5.000000"}, "crash"},
        // Marks older holders wrote: their boot time.
        {"boottime:4.000000", boot, "restart"},
        {"boottime:5.000000", boot, "crash"},
        {"boottime:4.000000", {id, ""}, "crash"},
        {"", boot, "unknown"},
        {4, boot, "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(recoverable_row("a", {{"boot_id", c.mark}}, c.boot)["lost"], c.lost) << c.mark;

    // The text in last_seen is no time, so last_output_at is taken next and created_at is not
    // reached. The integer has to come out as a floating-point number.
    auto row = recoverable_row("a", {{"last_seen", "x"}, {"last_output_at", 1700000000}, {"created_at", 5.5}}, boot);
    ASSERT_TRUE(row["lost_at"].is_number_float());
    EXPECT_EQ(row["lost_at"].get<double>(), 1700000000.0);
    EXPECT_TRUE(recoverable_row("a", {{"crew", "c"}}, boot)["lost_at"].is_null());
}

TEST(RecoverableRow, WhetherItCanBeResumed) {
    vorn::test::TempDir dir("qz-row");
    // An ordinary file inside the directory provides a path that exists but cannot serve as a
    // working directory.
    std::ofstream(dir / "file") << "x";
    const std::string here = dir.path();
    // A null reason means the session can be resumed. An agent lane needs a source that supports
    // resuming, a usable session id and an existing directory. A raw lane, which is also the
    // default, needs just the directory.
    struct Case {
        json record;
        json reason;
    } cases[] = {
        {{{"lane", "agent"}, {"source", "codex"}, {"agent_session_id", "s1"}, {"cwd", here}}, nullptr},
        {{{"lane", "agent"}, {"source", "codex"}, {"agent_session_id", ""}, {"cwd", here}}, "no_session_id"},
        // The placeholder of a per-turn lane whose first turn never ended names no vendor conversation.
        {{{"lane", "agent"}, {"source", "grok"}, {"agent_session_id", "quon-0000018c2f3a4b5c00beef"}, {"cwd", here}},
         "no_session_id"},
        {{{"lane", "agent"}, {"source", "other"}, {"agent_session_id", "s1"}, {"cwd", here}}, "vendor_no_resume"},
        {{{"lane", "agent"}, {"agent_session_id", "s1"}, {"cwd", here}}, "vendor_no_resume"},
        {{{"lane", "agent"}, {"source", "codex"}, {"agent_session_id", "s1"}, {"cwd", here + "/file"}}, "cwd_missing"},
        {{{"lane", "raw"}, {"cwd", here}}, nullptr},
        {{{"cwd", here}}, nullptr},
        {{{"crew", "c"}}, "cwd_missing"},
    };
    for (const auto& c : cases) {
        auto row = recoverable_row("a", c.record, CurrentBoot{});
        EXPECT_EQ(row["reason"], c.reason) << c.record.dump();
        EXPECT_EQ(row["resumable"], c.reason.is_null()) << c.record.dump();
        // An unusable id must not reach the reader of the row, so even the placeholder, which is
        // not empty, is replaced by null.
        if (c.reason == "no_session_id") {
            EXPECT_EQ(row["agent_session_id"], nullptr) << c.record.dump();
        }
    }
}

TEST(RecoverableRow, MembersAndLine) {
    auto row = recoverable_row("ab12", {{"crew", "c"}, {"cwd", "/"}, {"dismissed", true}, {"model", "m"}}, CurrentBoot{});
    // Missing members are written as null so that the row keeps its keys. The exception is
    // recovered_from, which is absent here and appears only when the record has it.
    EXPECT_EQ(row.dump(), R"({"agent_session_id":null,"command":null,"created_at":null,"crew":"c","cwd":"/",)"
                          R"("dismissed":true,"effort":null,"holder":null,"id":"ab12","lane":"raw","lost":"unknown",)"
                          R"("lost_at":null,"mode":null,"model":"m","reason":null,)"
                          R"("recover":["quon-hold","recover","ab12"],"resumable":true,"source":null})");
    // After the id come the crew in 10 places, the lane or source in 8 and the kind of loss in 7,
    // each followed by a space.
    EXPECT_EQ(recoverable_line(row), "ab12 c          raw      unknown resumable (dismissed) /\n");
    EXPECT_EQ(recoverable_row("a", {{"recovered_from", nullptr}}, CurrentBoot{})["recovered_from"], nullptr);
    // The check with contains is needed because operator[] on a json object inserts null for a
    // missing key, so the line above would pass without the member.
    EXPECT_TRUE(recoverable_row("a", {{"recovered_from", nullptr}}, CurrentBoot{}).contains("recovered_from"));
    // The record lacks both a session id and a directory, and the row reports the directory. The
    // mark "b" equals the current boot id, hence crash.
    auto lost = recoverable_row("cd", {{"source", "grok"}, {"lane", "agent"}, {"boot_id", "b"}}, CurrentBoot{"b", ""});
    EXPECT_EQ(recoverable_line(lost), "cd            grok     crash   cwd_missing \n");
}

TEST(RecoverableRow, RestartsFirstThenMostRecent) {
    // The restart has the oldest time, 100.0, so it can come first only through its kind. Row "a"
    // precedes "d" by its later time, 990.7 against 990.2, and also by input order, which
    // stable_sort keeps for rows that compare equal.
    json crash10 = {{"id", "a"}, {"lost", "crash"}, {"lost_at", 990.7}};
    json crash20 = {{"id", "b"}, {"lost", "crash"}, {"lost_at", 980.0}};
    json restart = {{"id", "c"}, {"lost", "restart"}, {"lost_at", 100.0}};
    json same = {{"id", "d"}, {"lost", "crash"}, {"lost_at", 990.2}};
    std::vector<json> rows = {crash20, crash10, restart, same};
    std::stable_sort(rows.begin(), rows.end(), compare_recoverable_rows);
    std::vector<std::string> order;
    for (const auto& r : rows) order.push_back(r["id"]);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "d", "b"}));
}

// Runs the verb on a private directory with a fixed boot and a fixed current time, so the ages of
// records are exact and do not depend on the machine's clock.
class ListDir : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // listing reads it.
    void put(const std::string& id, const json& record) { std::ofstream(dir / (id + ".json")) << record.dump(); }
    VerbOutcome list(const std::vector<std::string>& args) { return run_list(args, {dir.path(), {boot, "boottime:7.000000"}, now}); }

    vorn::test::TempDir dir{"qz-list"};
    std::string boot = "797ae98c-d3a2-46a6-9a1d-3870a967cbe4";
    double now = 2000000000.0;
};

TEST_F(ListDir, ArgumentsAndEmptyListings) {
    EXPECT_EQ(list({}), (VerbOutcome{0, "", ""}));
    // Repeating a flag is accepted. An empty listing is [] in JSON but no output at all as text.
    EXPECT_EQ(list({"--json", "--json"}), (VerbOutcome{0, "[]\n", ""}));
    EXPECT_EQ(list({"--recoverable", "--json"}), (VerbOutcome{0, "[]\n", ""}));
    // An unknown argument fails the whole call: exit code 1, nothing on standard output even with
    // --json, and the message on standard error.
    EXPECT_EQ(list({"--json", "--all"}), (VerbOutcome{1, "", "quon-hold: list: unknown argument --all\n"}));
}

TEST_F(ListDir, OrphansAreLiveHoldersWithoutViewers) {
    // The test's own process number stands for a holder that is certainly running.
    const long long me = ::getpid();
    // Only "1" has a live holder and a count of 0. "2" is being viewed, "3" names process 1, which
    // is not accepted as a holder, and "4" has no count, which is not taken as 0. The empty object
    // "5" is not listed at all, hence 4 entries.
    put("1", {{"holder_pid", me}, {"viewers", 0}});
    put("2", {{"holder_pid", me}, {"viewers", 2}});
    put("3", {{"holder_pid", 1}, {"viewers", 0}});
    put("4", {{"holder_pid", me}});
    put("5", json::object());
    auto all = list({"--json"});
    EXPECT_EQ(json::parse(all.out).size(), 4u);
    auto orphans = json::parse(list({"--orphans", "--json"}).out);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0]["id"], "1");
}

TEST_F(ListDir, RecoverableSkipsLiveExitedAndForeignAndPrunesOldLosses) {
    const long long me = ::getpid();
    // The holder_pid of 1 makes these sessions count as lost without needing a process that has
    // ended.
    const json quon = {{"holder", "quon-hold 0.1.0+b44d25cb6"}, {"cwd", "/"}, {"holder_pid", 1}};
    // Each call copies the base record and lets the given members replace those of the same name.
    auto with = [&](json extra) {
        json r = quon;
        r.update(extra);
        return r;
    };
    put("a1", with({{"holder_pid", me}, {"last_seen", now}}));                // live
    put("a2", with({{"state", "exited"}, {"last_seen", now}}));               // ended normally
    put("a3", {{"holder", "vorn-hold (tamsel)"}, {"last_seen", now}});        // the application's
    put("a4", {{"cwd", "/"}, {"last_seen", now}});                            // no holder member
    put("a5", with({{"last_seen", now - 15 * 86400.0}}));                     // lost 15 days ago
    put("a6", with({{"last_seen", now - 14 * 86400.0}}));                     // exactly 14 days
    put("a7", with({{"boot_id", "boottime:1.000000"}, {"last_seen", now - 86400.0}}));
    put("a8", with({{"boot_id", boot}, {"last_seen", now - 10.0}}));
    // Two companion files of the expired session show what pruning takes: the record and the
    // socket go, the signals log stays.
    std::ofstream(dir / "a5.sock") << "";
    std::ofstream(dir / "a5.signals.log") << "kept";
    // The --orphans flag does not narrow a recoverable listing; the lost sessions, whose holders
    // are gone, are still returned.
    auto rows = json::parse(list({"--recoverable", "--orphans", "--json"}).out);
    std::vector<std::string> order;
    for (const auto& r : rows) order.push_back(r["id"]);
    // The restart a7 comes first although a8 was seen later. Then a8, seen 10 seconds ago,
    // precedes a6. At exactly 14 days a6 is still offered, while a5 at 15 days has been pruned.
    EXPECT_EQ(order, (std::vector<std::string>{"a7", "a8", "a6"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "a5.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a5.sock"));
    EXPECT_TRUE(std::filesystem::exists(dir / "a5.signals.log"));
    EXPECT_EQ(list({"--recoverable"}).out, "a7            raw      restart resumable /\n"
                                           "a8            raw      crash   resumable /\n"
                                           "a6            raw      unknown resumable /\n");
}

TEST_F(ListDir, ASessionWhoseSocketAnswersIsNeitherOfferedNorPruned) {
    // Its record names a process that has gone, but something still serves the session's socket.
    put("b1", {{"holder", "quon-hold 0.1.0+b44d25cb6"}, {"cwd", "/"}, {"holder_pid", 1}, {"last_seen", now - 15 * 86400.0}});
    // The second record differs from the first only in its id, so the socket alone decides which
    // of them is pruned.
    put("b2", {{"holder", "quon-hold 0.1.0+b44d25cb6"}, {"cwd", "/"}, {"holder_pid", 1}, {"last_seen", now - 15 * 86400.0}});
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket = dir / "b1.sock";
    // The size must be strictly smaller to leave room for the closing NUL, which the zeroed
    // address already supplies.
    ASSERT_LT(socket.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket.c_str(), socket.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening is enough for the session to answer: a connection is completed into the queue
    // without any accept call here.
    ASSERT_EQ(::listen(listener, 4), 0);
    std::ofstream(dir / "b2.sock") << "";  // a socket file nothing serves
    // The listing is empty for two different reasons: b1 is treated as still running, and b2 is
    // past the age limit and is removed by this very call. The checks below depend on it having
    // run.
    EXPECT_EQ(list({"--recoverable", "--json"}).out, "[]\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "b1.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "b1.sock"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b2.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b2.sock"));
    ::close(listener);
}

}  // namespace
}  // namespace quon
