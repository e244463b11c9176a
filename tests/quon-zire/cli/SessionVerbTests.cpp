// The pure pieces of the session verbs: identifiers, the recovery command line, the events filter and
// its flag values, and the record rewrite of `dismiss`.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quon-zire/cli/DismissVerb.h"
#include "quon-zire/cli/EventsVerb.h"
#include "quon-zire/cli/HolderSpawn.h"
#include "quon-zire/cli/RecoverVerb.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

using nlohmann::json;
using Args = std::vector<std::string>;

// The pid is shifted left by 20 bits and xored with the low 32 bits of the clock; the result is
// written as eight zero-padded hex digits.
TEST(SessionIdentifier, ClockXorShiftedPidAsEightDigits) {
    EXPECT_EQ(session_id_from(0, 0), "00000000");
    EXPECT_EQ(session_id_from(0x1'2345'6789ull, 0), "23456789");  // modulo 2^32
    EXPECT_EQ(session_id_from(0, 1), "00100000");
    EXPECT_EQ(session_id_from(0x00100000, 1), "00000000");
    // 0xfff shifted by 20 is 0xfff00000, which cancels the upper twelve bits of the clock and
    // leaves 0x000fffff.
    EXPECT_EQ(session_id_from(0xffffffffull, 0xfff), "000fffff");  // the pid's high bits fall off
    auto made = make_session_id();
    EXPECT_EQ(made.size(), 8u);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(SessionIdentifier, NeverTakesAnIdWhoseFilesExist) {
    std::vector<std::string> drawn = {"0000000a", "0000000b", "0000000c"};
    // Counts the draws as well as choosing the next id, so the second search below can check how
    // often it drew.
    std::size_t next = 0;
    auto make = [&] { return drawn[next++ % drawn.size()]; };
    auto id = unused_session_id(make, [](const std::string& id) { return id != "0000000c"; });
    EXPECT_EQ(id, "0000000c");
    next = 0;
    // With every id taken, the search gives up after the five tries it was allowed and returns
    // nothing instead of drawing for ever.
    EXPECT_FALSE(unused_session_id(make, [](const std::string&) { return true; }, 5).has_value());
    EXPECT_EQ(next, 5u);

    vorn::test::TempDir dir("i8-ids");
    vorn::test::ScopedEnv env("VORN_SESSIONS_DIR", dir.path());
    EXPECT_FALSE(session_files_exist("0000000a"));
    // One id has just a record and the other just a socket: either file alone makes an id taken.
    for (const char* name : {"0000000a.json", "0000000b.sock"}) {
        FILE* file = std::fopen((dir / name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    EXPECT_TRUE(session_files_exist("0000000a"));
    EXPECT_TRUE(session_files_exist("0000000b"));
    EXPECT_TRUE(session_files_exist("../x"));  // nothing that cannot name a session is ever offered
}

TEST(RecoveryCommand, AgentAndTerminalSessions) {
    const json agent_record = {{"crew", "ops"}, {"cli_answers", true}, {"vendor_args", {"--x", 3, "y"}}};
    const json agent_row = {{"lane", "agent"}, {"source", "grok"}, {"agent_session_id", "s-1"}, {"cwd", "/w"}};
    // A fresh start leaves out --resume, the one difference between the first two cases. Members
    // of vendor_args and command that are not strings are dropped, so 3 and 9 vanish; in the third
    // case no string is left and the -- goes too. There a crew that is not text becomes CREW and a
    // null cwd becomes /.
    struct Case {
        json record, row;
        bool fresh;
        Args tail;
    } cases[] = {
        {agent_record, agent_row, false,
         {"--crew", "ops", "--cwd", "/w", "--recovered-from", "0a", "--agent", "grok", "--allow-cli-answers",
          "--resume", "s-1", "--", "--x", "y"}},
        {agent_record, agent_row, true,
         {"--crew", "ops", "--cwd", "/w", "--recovered-from", "0a", "--agent", "grok", "--allow-cli-answers", "--",
          "--x", "y"}},
        {{{"crew", 5}, {"vendor_args", {1}}}, {{"lane", "agent"}, {"source", "claude"}, {"cwd", nullptr}}, true,
         {"--crew", "CREW", "--cwd", "/", "--recovered-from", "0a", "--agent", "claude"}},
        {{{"crew", "t"}, {"command", {"sleep", 9, "100"}}, {"model", "m"}}, {{"lane", "raw"}, {"cwd", "/w"}}, false,
         {"--crew", "t", "--cwd", "/w", "--recovered-from", "0a", "--", "sleep", "100"}},
    };
    for (const auto& c : cases) {
        Args expected = {"/bin/q", "--id", "0000beef"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(recovery_command("/bin/q", "0000beef", "0a", c.record, c.row, c.fresh), expected) << c.record.dump();
    }
}

TEST(EventsFlags, SinceAndWaitValues) {
    // One leading plus is allowed. A stray character or a number beyond 64 bits turns the whole
    // value into 0, while 18446744073709551615, the largest that fits, still passes.
    struct SinceCase {
        std::optional<std::string_view> text;
        unsigned long long value;
    } since_cases[] = {{std::nullopt, 0}, {"5", 5}, {"+7", 7}, {"x", 0}, {"-3", 0}, {"", 0}, {"+", 0},
                       {"4a", 0}, {"++4", 0}, {"99999999999999999999999", 0}, {"18446744073709551615", ~0ull}};
    for (const auto& c : since_cases) EXPECT_EQ(parse_since(c.text), c.value) << c.text.value_or("(none)");
    // Fractions and exponents are read, so 1e1 gives 10. Negative values, nan and text with a tail
    // such as 2s give 0, and an infinite wait is capped at 365 days, 31536000 seconds.
    struct WaitCase {
        std::optional<std::string_view> text;
        double value;
    } wait_cases[] = {{std::nullopt, 0}, {"1", 1},     {"0.25", 0.25}, {"1e1", 10},  {"soon", 0}, {"-2", 0},
                      {"nan", 0},        {"2s", 0},    {"", 0},        {"1e999", 365.0 * 24 * 3600},
                      {"inf", 365.0 * 24 * 3600}, {"-1e999", 0}};
    for (const auto& c : wait_cases) EXPECT_EQ(parse_wait(c.text), c.value) << c.text.value_or("(none)");
}

TEST(EventsFilter, KeepsObjectsWithALaterSeqInArrivalOrder) {
    // Seq 1 is not later than 1; -1, 2.5 and the text "4" do not count as sequence numbers. What
    // remains stays as it arrived, 3, 5, 2, and is not sorted.
    std::vector<json> events = {{{"seq", 3}}, {{"seq", 1}}, {{"seq", -1}}, {{"seq", 2.5}}, {{"seq", "4"}},
                                json::array({1}), {{"seq", 5}}, {{"type", "x"}}, {{"seq", 2}}};
    EXPECT_EQ(events_after(events, 1), (std::vector<json>{{{"seq", 3}}, {{"seq", 5}}, {{"seq", 2}}}));
    EXPECT_TRUE(events_after(events, 5).empty());
    EXPECT_EQ(event_seq(json{{"seq", 0}}), 0u);
}

TEST(DismissRecordFile, ReplacesTheRecordWholeWithMode0600) {
    vorn::test::TempDir dir("i8-rec");
    SessionPaths paths;
    paths.record = dir / "a.json";
    paths.record_tmp = dir / "a.json.tmp";
    ASSERT_TRUE(replace_record_file(paths, {{"z", 1}, {"a", "é"}, {"dismissed", true}}));
    std::string text;
    FILE* file = std::fopen(paths.record.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[256];
    text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
    std::fclose(file);
    // The json library keeps object keys sorted, whatever order they were given in; é is written
    // as its UTF-8 bytes and no line feed follows.
    EXPECT_EQ(text, R"({"a":"é","dismissed":true,"z":1})");
    struct stat st{};
    ASSERT_EQ(::stat(paths.record.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(::access(paths.record_tmp.c_str(), F_OK), 0);
    // The temporary file now lies in a directory that does not exist, so it cannot be created and
    // the failure has to be reported.
    paths.record_tmp = dir / "missing/a.json.tmp";
    EXPECT_FALSE(replace_record_file(paths, {{"a", 1}}));
}

}  // namespace
}  // namespace quon
