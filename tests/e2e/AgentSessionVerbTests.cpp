// The session verbs against real detached holders driving the fake vendor tools: a grok session
// started by `new`, driven by `say` and read by `events`; a killed holder recovered with its vendor
// session resumed.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/FakeHolder.h"
#include "e2e/HolderHarness.h"
#include "support/TestPaths.h"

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
    // The recoverable row of session `id`, or null when it is not offered.
    json recoverable(const std::string& id) {
        auto listed = run_verb({"list", "--recoverable", "--json"});
        EXPECT_EQ(listed.code, 0);
        for (const auto& row : listed.answer())
            if (row.value("id", "") == id) return row;
        return nullptr;
    }
    // Kills the holder of session `id` and then its vendor process, as a crash would, once its record
    // is written; the record it left. The holder goes first and is gone before its vendor is killed:
    // a holder that sees its vendor end records the session as exited, which is not lost.
    json lose(const std::string& id) {
        auto record_path = dir_ / (id + ".json");
        EXPECT_TRUE(eventually([&] { return read_json_file(record_path).is_object(); }, 10,
                               [] { ::poll(nullptr, 0, 20); }));
        auto record = read_json_file(record_path);
        int holder = record.value("holder_pid", 0), vendor = record.value("pid", 0);
        if (holder > 1) ::kill(holder, SIGKILL);
        EXPECT_TRUE(eventually([&] { return ::kill(holder, 0) != 0 || process_is_zombie(holder); }, 10,
                               [] { ::poll(nullptr, 0, 20); }));
        if (vendor > 1) ::kill(vendor, SIGKILL);
        return record;
    }
    // The session files in the directory: names ending in ".json" or ".sock".
    std::vector<std::string> session_files() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            auto extension = entry.path().extension();
            if (extension == ".json" || extension == ".sock") names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_{"i8a"};
    ScopedEnv sessions_{"VORN_SESSIONS_DIR", dir_.path()};
    ScopedEnv shell_{"SHELL", std::string("/bin/sh")};
    ScopedEnv fake_dir_{"FAKE_VENDOR_DIR", dir_.path()};
    ScopedEnv grok_{"QUON_GROK_BIN", fake_vendor("fake_grok")};
    ScopedEnv claude_{"QUON_CLAUDE_BIN", fake_vendor("fake_claude")};
    ScopedEnv drane_{"QUON_DRANE_BIN", fake_vendor("fake_drane")};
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

// The record names the vendor conversation a new vendor start would resume, never a placeholder: a
// session resumed and lost again before its vendor said a word is offered, and recovered, again.
TEST_F(AgentSessionVerbs, ALostSessionIsOfferedOnlyWithTheConversationItWouldResume) {
    struct Case {
        std::string kind;
        std::optional<std::string> resume;  // given to the first holder
        json reason;                        // of the lost session's row
    };
    const Case cases[] = {
        {"claude", "c-9", nullptr},
        {"grok", "g-7", nullptr},
        {"drane", "d-3", nullptr},
        {"grok", std::nullopt, "no_session_id"},   // lost before its first turn ended
        {"drane", std::nullopt, "no_session_id"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.resume.value_or("(no resume)"));
        const std::string id = "e" + std::to_string(++n);
        Args args = {"--id", id, "--crew", "R", "--agent", c.kind, "--cwd", dir_.path()};
        if (c.resume) args.insert(args.end(), {"--resume", *c.resume});
        HolderProcess holder(dir_.path(), id, args);
        auto record = lose(id);
        EXPECT_EQ(record["agent_session_id"], c.resume.value_or(""));
        holder.wait_exit();

        auto row = recoverable(id);
        ASSERT_TRUE(row.is_object());
        EXPECT_EQ(row["reason"], c.reason);
        EXPECT_EQ(row["resumable"], c.reason.is_null());
        EXPECT_EQ(row["agent_session_id"], c.resume ? json(*c.resume) : json());

        auto files_before = session_files();
        auto recovered = run_verb({"recover", id});
        if (!c.resume) {
            EXPECT_EQ(recovered.code, 6) << recovered.out;
            EXPECT_EQ(recovered.answer()["reason"], "no_session_id");
            EXPECT_EQ(session_files(), files_before) << "nothing was started";
            continue;
        }
        ASSERT_EQ(recovered.code, 0) << recovered.out << recovered.err;
        const std::string new_id = recovered.answer()["id"];
        started_.push_back(new_id);
        EXPECT_EQ(recovered.answer()["resumed"], true);
        EXPECT_EQ(recovered.answer()["record"]["agent_session_id"], *c.resume);

        // Lost again before the vendor named the conversation itself: still the same conversation.
        lose(new_id);
        auto again = recoverable(new_id);
        ASSERT_TRUE(again.is_object());
        EXPECT_EQ(again["resumable"], true);
        EXPECT_EQ(again["agent_session_id"], *c.resume);
    }
}

// A new holder that refuses the conversation it was to resume stops with its reason and exit code 6:
// `recover` answers with both and leaves the lost session as it was.
TEST_F(AgentSessionVerbs, RecoverAnswersWithTheReasonTheNewHolderRefusedTheResume) {
    struct Case {
        std::string agent_session_id;
        std::string reason;
    };
    const Case cases[] = {
        {"two words", "not a vendor session id: two words"},
        {"-rf", "not a vendor session id: -rf"},
        // A record written while the placeholder still showed is not offered for resuming at all.
        {"quon-0000018c2f3a4b5c00beef", "no_session_id"},
    };
    const std::string lost_id = "0dead";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agent_session_id);
        const json lost = {{"lane", "agent"}, {"source", "grok"}, {"agent_session_id", c.agent_session_id},
                           {"cwd", dir_.path()}, {"holder", "quon-hold 0.1.0+b44d25cb6"}, {"holder_pid", 999999},
                           {"boot_id", "boottime:1.000000"}, {"crew", "R"}};
        std::ofstream(dir_ / (lost_id + ".json")) << lost.dump();
        auto result = run_verb({"recover", lost_id});
        EXPECT_EQ(result.code, 6) << result.out << result.err;
        EXPECT_EQ(result.out, json({{"error", "vendor_no_resume"},
                                    {"hint", "recover --fresh starts a new conversation in the same place"},
                                    {"id", lost_id},
                                    {"ok", false},
                                    {"reason", c.reason},
                                    {"source", "grok"}})
                                  .dump() + "\n");
        EXPECT_EQ(session_files(), std::vector<std::string>{lost_id + ".json"});
        EXPECT_EQ(read_json_file(dir_ / (lost_id + ".json")), lost);
    }
}

// `new` answers ok only for a vendor program that resolves: claude and codex start it, grok and drane
// (which run it at each turn) look it up. A tool that no login shell finds fails the start.
TEST_F(AgentSessionVerbs, NewFailsTrulyForAVendorThatCannotRun) {
    const std::string home = dir_ / "home", tools = dir_ / "tools";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(tools);
    std::ofstream(tools + "/grok") << "#!/bin/sh\nexec " << fake_vendor("fake_grok") << " \"$@\"\n";
    std::filesystem::permissions(tools + "/grok", std::filesystem::perms::owner_all);
    std::ofstream(dir_ / "not-executable") << "#!/bin/sh\n";
    ScopedEnv home_env("HOME", home);
    struct Case {
        std::string kind, variable;
        std::optional<std::string> bin;  // the variable's value; none: found through the login shell
        bool on_profile_path;            // the login shell's profile puts `tools` on PATH
        std::string detail;              // empty: the session starts
    };
    const Case cases[] = {
        {"claude", "QUON_CLAUDE_BIN", std::nullopt, false,
         "agent lane: claude: command not found by the login shell /bin/sh; set QUON_CLAUDE_BIN to its path"},
        {"grok", "QUON_GROK_BIN", std::nullopt, false,
         "agent lane: grok: command not found by the login shell /bin/sh; set QUON_GROK_BIN to its path"},
        {"drane", "QUON_DRANE_BIN", dir_ / "missing", false,
         "agent lane: " + dir_ / "missing" + ": No such file or directory"},
        {"grok", "QUON_GROK_BIN", dir_ / "not-executable", false,
         "agent lane: " + dir_ / "not-executable" + ": Permission denied"},
        {"grok", "QUON_GROK_BIN", std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.bin.value_or("(login shell)"));
        ScopedEnv bin(c.variable, c.bin);
        std::ofstream(home + "/.profile") << (c.on_profile_path ? "PATH=\"" + tools + ":$PATH\"\n" : "");
        auto result = run_verb({"new", "--agent", c.kind, "--cwd", dir_.path()});
        auto answer = result.answer();
        if (!c.detail.empty()) {
            EXPECT_EQ(result.code, 4) << result.out << result.err;
            EXPECT_EQ(answer, json({{"detail", c.detail}, {"error", "spawn_failed"}, {"ok", false}}));
            EXPECT_TRUE(session_files().empty()) << testing::PrintToString(session_files());
            continue;
        }
        ASSERT_EQ(result.code, 0) << result.out << result.err;
        const std::string id = answer["id"];
        started_.push_back(id);
        EXPECT_EQ(answer["record"]["agent_pid"], 0);
        // The bare word the login shell found runs the turn.
        ASSERT_EQ(run_verb({"say", id, "hi"}).code, 0);
        auto events = events_until(id, [](const auto& e) { return has_type(e, "turn_complete"); });
        EXPECT_TRUE(has_type(events, "turn_complete"));
        ASSERT_FALSE(vendor_starts().empty());
        EXPECT_EQ(vendor_starts().back()["argv"], json::array({"--output-format", "streaming-json", "-p", "hi"}));
    }
}

}  // namespace
}  // namespace vorn::test
