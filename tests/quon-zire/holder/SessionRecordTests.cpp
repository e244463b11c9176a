#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quon-zire/holder/SessionRecord.h"

namespace quon {
namespace {

TEST(SessionRecord, TerminalStateWords) {
    HolderState state;
    auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(terminal_state_word(state, now), "idle");  // no output yet
    state.last_output_instant = now - std::chrono::milliseconds(1499);
    EXPECT_EQ(terminal_state_word(state, now), "working");
    state.last_output_instant = now - std::chrono::milliseconds(1500);
    EXPECT_EQ(terminal_state_word(state, now), "idle");
    state.attention = true;
    EXPECT_EQ(terminal_state_word(state, now), "waiting");
    state.exit = 0;
    EXPECT_EQ(terminal_state_word(state, now), "exited");
}

TEST(SessionRecord, TerminalRecordMembers) {
    HolderState state;
    state.id = "ab";
    state.crew = "CREW";
    state.cwd = "/w";
    state.command = {"vim", "x"};
    state.child = 77;
    state.bytes_per_sec = 10.9;
    state.signals = {9, 99};
    state.boot_id = "boottime:1.000000";
    state.created_at = 1700000000.25;
    auto record = status_snapshot(state);
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"boot_id", "bytes_per_sec", "cols", "command", "created_at", "crew",
                                              "cwd", "holder", "holder_pid", "id", "lane", "last_seen", "pid", "rows",
                                              "schema", "signals", "state", "viewer_actors", "viewers",
                                              "viewers_read_only"}));
    EXPECT_EQ(record["bytes_per_sec"], 10);
    EXPECT_EQ(record["pid"], 77);
    EXPECT_EQ(record["lane"], "raw");
    EXPECT_TRUE(record["created_at"].is_number_float());
    state.exit = 137;
    state.recovered_from = "0a";
    record = status_snapshot(state);
    EXPECT_EQ(record["exit_code"], 137);
    EXPECT_EQ(record["recovered_from"], "0a");
    EXPECT_EQ(record["state"], "exited");
    std::string text = record_text(record);
    EXPECT_EQ(text.find(' ') == std::string::npos || text.find("\"cwd\":\"/w\"") != std::string::npos, true);
    EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace quon
