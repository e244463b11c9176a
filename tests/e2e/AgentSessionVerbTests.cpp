// The session verbs against real detached holders driving the fake vendor tools: a grok session
// started by `new`, driven by `say` and read by `events`; a killed holder recovered with its vendor
// session resumed.
#include <signal.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/FakeHolder.h"

namespace vorn::test {
namespace {

using nlohmann::json;
using Args = std::vector<std::string>;

std::string fake_vendor(const std::string& name) {
    return std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/" + name;
}

std::vector<json> json_lines(const std::string& text) {
    std::vector<json> out;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        out.push_back(json::parse(text.substr(start, end - start), nullptr, false));
    return out;
}

class AgentSessionVerbs : public ::testing::Test {
protected:
    ~AgentSessionVerbs() override {
        for (const auto& id : started_) run_verb({"end", id});
    }
    // Starts a grok session with `new`; its id.
    std::string start_grok(const Args& extra = {}) {
        Args args = {"new", "--agent", "grok", "--cwd", dir_.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto result = run_verb(args);
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        auto answer = result.answer();
        if (!answer.is_object() || !answer["id"].is_string()) return "";
        started_.push_back(answer["id"]);
        return answer["id"];
    }
    // Reads the session's events until `check` holds for them (the verb is run again and again).
    std::vector<json> events_until(const std::string& id, const std::function<bool(const std::vector<json>&)>& check) {
        std::vector<json> events;
        eventually([&] {
            auto result = run_verb({"events", id, "--wait", "2"});
            events = json_lines(result.out);
            return result.code == 0 && check(events);
        }, 20);
        return events;
    }
    static bool has_type(const std::vector<json>& events, const std::string& type) {
        for (const auto& event : events)
            if (event.value("type", "") == type) return true;
        return false;
    }
    std::vector<json> vendor_starts() { return json_lines(read_text_file(dir_ / "argv.jsonl")); }

    TempDir dir_{"i8a"};
    ScopedEnv sessions_{"VORN_SESSIONS_DIR", dir_.path()};
    ScopedEnv shell_{"SHELL", std::string("/bin/sh")};
    ScopedEnv fake_dir_{"FAKE_VENDOR_DIR", dir_.path()};
    ScopedEnv grok_{"QUON_GROK_BIN", fake_vendor("fake_grok")};
    std::vector<std::string> started_;
};

TEST_F(AgentSessionVerbs, NewThenSayThenEventsShowTheTurn) {
    auto result = run_verb({"new", "--agent", "grok", "--crew", "ops", "--cwd", dir_.path(), "--allow-cli-answers"});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
    auto answer = result.answer();
    const std::string id = answer["id"];
    started_.push_back(id);
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["cli_answers"], true);
    EXPECT_EQ(answer["source"], "grok");
    EXPECT_EQ(answer["record"]["lane"], "agent");
    EXPECT_EQ(answer["record"]["crew"], "ops");
    EXPECT_EQ(answer["record"]["cli_answers"], true);

    auto said = run_verb({"say", id, "hello", "there"});
    EXPECT_EQ(said.code, 0) << said.out;
    EXPECT_EQ(said.out, json({{"id", id}, {"ok", true}, {"op", "say"}}).dump() + "\n");
    auto events = events_until(id, [](const auto& e) { return has_type(e, "turn_complete"); });
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["type"], "user_message");
    EXPECT_EQ(events.front()["content"], "hello there");
    EXPECT_TRUE(has_type(events, "turn_complete"));
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]["seq"], i + 1);

    auto last = std::to_string(events.back()["seq"].get<int>());
    auto nothing = run_verb({"events", id, "--since", last, "--wait", "1"});
    EXPECT_EQ(nothing.code, 5);
    EXPECT_EQ(nothing.out, "");

    // The holder's own refusal comes back with its reason: grok takes no model change.
    auto model = run_verb({"set-model", id, "grok-4"});
    EXPECT_EQ(model.code, 3);
    EXPECT_EQ(model.answer()["reason"], "set_model is not routed for grok");
}

TEST_F(AgentSessionVerbs, NewReportsAVendorProgramThatCannotStart) {
    std::ofstream(dir_ / "not-executable") << "#!/bin/sh\n";
    std::filesystem::create_directory(dir_ / "a-directory");
    struct Case {
        std::string bin;
        std::string why;
    };
    const Case cases[] = {
        {dir_ / "missing", "No such file or directory"},
        {dir_ / "not-executable", "Permission denied"},
        {dir_ / "a-directory", "Permission denied"},
    };
    for (const auto& c : cases) {
        ScopedEnv claude("QUON_CLAUDE_BIN", c.bin);
        auto result = run_verb({"new", "--agent", "claude", "--cwd", dir_.path()});
        EXPECT_EQ(result.code, 4) << c.bin << ": " << result.out << result.err;
        auto answer = result.answer();
        EXPECT_EQ(answer.value("ok", true), false) << c.bin;
        EXPECT_EQ(answer.value("error", ""), "spawn_failed") << c.bin;
        auto detail = answer.value("detail", "");
        EXPECT_NE(detail.find(c.bin), std::string::npos) << detail;
        EXPECT_NE(detail.find(c.why), std::string::npos) << detail;
    }
    // No socket is left behind for a session that never started.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_NE(entry.path().extension(), ".sock") << entry.path();
}

TEST_F(AgentSessionVerbs, ALongSessionStaysReachableAndItsVerbsAnswerTruly) {
    auto id = start_grok();
    ASSERT_FALSE(id.empty());
    // Twelve texts of 1.5 MB: more event lines than a viewer's queue may hold at once.
    ASSERT_EQ(run_verb({"say", id, "big", "12"}).code, 0);
    auto record_path = dir_ / (id + ".json");
    ASSERT_TRUE(eventually([&] {
        auto record = read_json_file(record_path);
        return record.value("seq", 0) >= 14 && record.value("agent_state", "") == "IDLE";
    }, 60, [] { ::poll(nullptr, 0, 50); }));
    int seq = read_json_file(record_path)["seq"];

    // The whole replay arrives, ending with the newest line, without gaps.
    auto all = run_verb({"events", id});
    ASSERT_EQ(all.code, 0) << all.err;
    auto lines = json_lines(all.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["seq"], seq);
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], lines[i - 1]["seq"].get<int>() + 1);

    auto tail = run_verb({"events", id, "--since", std::to_string(seq - 2)});
    EXPECT_EQ(tail.code, 0);
    auto tail_lines = json_lines(tail.out);
    ASSERT_EQ(tail_lines.size(), 2u) << tail.out.size();
    EXPECT_EQ(tail_lines[1]["seq"], seq);

    // An accepted say really starts the turn.
    auto said = run_verb({"say", id, "still", "here"});
    EXPECT_EQ(said.code, 0) << said.out;
    auto events = events_until(id, [&](const auto& e) {
        for (const auto& event : e)
            if (event.value("type", "") == "user_message" && event.value("content", "") == "still here") return true;
        return false;
    });
    EXPECT_FALSE(events.empty());

    auto ended = run_verb({"end", id});
    EXPECT_EQ(ended.code, 0) << ended.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / (id + ".sock")));
}

TEST_F(AgentSessionVerbs, AnswerNeedsASessionCreatedWithCliAnswers) {
    auto id = start_grok();
    ASSERT_FALSE(id.empty());
    auto result = run_verb({"answer", id, "r1", "yes"});
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.answer()["error"], "refused");
    EXPECT_EQ(result.answer()["op"], "answer");
}

TEST_F(AgentSessionVerbs, KilledHolderIsOfferedAndRecoveredWithItsVendorSessionResumed) {
    auto id = start_grok();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(run_verb({"say", id, "first"}).code, 0);
    auto record_path = dir_ / (id + ".json");
    ASSERT_TRUE(eventually([&] { return read_json_file(record_path).value("agent_session_id", "") == "g-1"; }, 15,
                           [] { ::poll(nullptr, 0, 20); }));
    auto record = read_json_file(record_path);
    ASSERT_EQ(::kill(record["holder_pid"].get<int>(), SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return ::kill(record["holder_pid"].get<int>(), 0) != 0; }, 10,
                           [] { ::poll(nullptr, 0, 20); }));
    // The lost session as it had been set, to see the setting carried over (and refused by grok).
    record["model"] = "grok-4";
    std::ofstream(record_path) << record.dump();

    auto listed = run_verb({"list", "--recoverable", "--json"});
    ASSERT_EQ(listed.code, 0);
    auto rows = listed.answer();
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), 1u) << listed.out;
    EXPECT_EQ(rows[0]["id"], id);
    EXPECT_EQ(rows[0]["lost"], "crash");  // the same boot: the holder died, the machine did not restart
    EXPECT_EQ(rows[0]["resumable"], true);
    EXPECT_EQ(rows[0]["agent_session_id"], "g-1");

    auto recovered = run_verb({"recover", id});
    ASSERT_EQ(recovered.code, 0) << recovered.out << recovered.err;
    auto answer = recovered.answer();
    const std::string new_id = answer["id"];
    started_.push_back(new_id);
    EXPECT_NE(new_id, id);
    EXPECT_EQ(answer["recovered_from"], id);
    EXPECT_EQ(answer["resumed"], true);
    EXPECT_EQ(answer["restored"], json({{"model", {{"ok", false}, {"value", "grok-4"}}}}));
    EXPECT_EQ(answer["record"]["recovered_from"], id);
    EXPECT_FALSE(std::filesystem::exists(record_path));

    ASSERT_EQ(run_verb({"say", new_id, "again"}).code, 0);
    ASSERT_TRUE(eventually([&] { return vendor_starts().size() == 2; }, 15, [] { ::poll(nullptr, 0, 20); }));
    EXPECT_EQ(vendor_starts()[1]["argv"],
              json::array({"--output-format", "streaming-json", "--resume", "g-1", "-p", "again"}));
}

}  // namespace
}  // namespace vorn::test
