// Agent holders as real processes driving fake vendor tools over pipes, viewers on the real socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "e2e/HolderHarness.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::HolderClient;
using test::HolderProcess;

std::string vendor_fixture(const std::string& name) {
    return std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/" + name;
}

std::vector<json> event_frames(const std::deque<test::Frame>& frames) {
    std::vector<json> out;
    for (const auto& frame : frames)
        if (frame.kind == 'e') out.push_back(json::parse(frame.payload));
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') out.push_back(std::exchange(line, {}));
        else line.push_back(c);
    }
    return out;
}

// True while `pid` runs (a zombie no longer counts).
bool process_runs(pid_t pid) {
    std::string stat = test::read_text_file("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class LaneE2E : public testing::Test {
protected:
    test::TempDir dir{"ql"};
    test::ScopedEnv sessions{"VORN_SESSIONS_DIR", dir.path()};
    test::ScopedEnv shell{"SHELL", std::string("/bin/sh")};
    test::ScopedEnv fake_dir{"FAKE_VENDOR_DIR", dir.path()};
    test::ScopedEnv claude_bin{"QUON_CLAUDE_BIN", vendor_fixture("fake_claude")};
    test::ScopedEnv codex_bin{"QUON_CODEX_BIN", vendor_fixture("fake_codex")};
    test::ScopedEnv grok_bin{"QUON_GROK_BIN", vendor_fixture("fake_grok")};
    test::ScopedEnv drane_bin{"QUON_DRANE_BIN", vendor_fixture("fake_drane")};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};

    std::unique_ptr<HolderProcess> holder;
    std::optional<HolderClient> client;

    void start(const std::string& kind, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--id", "c1", "--agent", kind};
        args.insert(args.end(), extra.begin(), extra.end());
        holder = std::make_unique<HolderProcess>(dir.path(), "c1", args);
        client = HolderClient::connect(holder->path("sock"));
        ASSERT_TRUE(client);
    }
    void say(const std::string& text) { client->send_json({{"op", "say"}, {"text", text}}); }
    // Reads until an event satisfies `check`; that event, or null.
    json wait_event(HolderClient& viewer, const std::function<bool(const json&)>& check, double seconds = 15) {
        json found;
        viewer.read_until(
            [&](const auto& frames) {
                for (const auto& event : event_frames(frames))
                    if (check(event)) return found = event, true;
                return false;
            },
            seconds);
        return found;
    }
    json wait_text(const std::string& text) {
        return wait_event(*client, [&](const json& e) { return e["type"] == "assistant_text" && e.value("delta", "") == text; });
    }
    bool record_shows(const std::function<bool(const json&)>& check) {
        return test::eventually([&] { auto r = holder->record(); return r.is_object() && check(r); }, 10,
                                [] { ::poll(nullptr, 0, 20); });
    }
    bool log_has(const std::string& text) {
        return test::eventually([&] { return holder->log().find(text) != std::string::npos; }, 10,
                                [] { ::poll(nullptr, 0, 20); });
    }
    std::vector<std::string> vendor_input() { return lines_of(test::read_text_file(dir / "stdin.jsonl")); }
    std::vector<json> vendor_starts() {
        std::vector<json> out;
        for (const auto& line : lines_of(test::read_text_file(dir / "argv.jsonl"))) out.push_back(json::parse(line));
        return out;
    }
    bool refused_with(const std::string& reason) {
        return client->read_until([&](const auto& frames) {
            for (const auto& f : frames)
                if (f.kind == 'j' && f.payload.find(reason) != std::string::npos) return true;
            return false;
        });
    }
    static int file_mode(const std::string& path) {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
};

TEST_F(LaneE2E, ClaudeSayGivesNumberedEventsAndAnswerSendsTheExactControlResponse) {
    start("claude");
    say("hello");
    ASSERT_FALSE(wait_text("got 5 bytes").is_null());
    ASSERT_FALSE(wait_event(*client, [](const json& e) { return e["type"] == "turn_complete"; }).is_null());
    auto events = event_frames(client->frames());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["seq"], i + 1);
        EXPECT_EQ(events[i]["source"], "claude");
    }
    EXPECT_EQ(events.front()["type"], "session_start");

    say("ask");
    json prompt = wait_event(*client, [](const json& e) { return e["type"] == "permission_prompt"; });
    ASSERT_FALSE(prompt.is_null());
    EXPECT_EQ(prompt["pending"]["request_id"], "r1");
    EXPECT_EQ(prompt["pending"]["answers"], json::array({"allow", "deny"}));
    EXPECT_TRUE(record_shows([](const json& r) { return r["agent_state"] == "BLOCKED" && r["state"] == "waiting"; }));

    client->send_json({{"op", "answer"}, {"id", "r1"}, {"answer", "allow"}});
    ASSERT_FALSE(wait_text("answer ok").is_null()) << test::read_text_file(dir / "stdin.jsonl");
    EXPECT_TRUE(record_shows([](const json& r) { return r["agent_state"] != "BLOCKED"; }));
    // The second answer to the same request finds nothing to answer.
    client->send_json({{"op", "answer"}, {"id", "r1"}, {"answer", "allow"}});
    ASSERT_TRUE(client->read_until([](const auto& frames) {
        for (const auto& f : frames)
            if (f.kind == 'j' && f.payload.find("no pending prompt r1") != std::string::npos) return true;
        return false;
    }));

    auto input = vendor_input();
    ASSERT_GE(input.size(), 3u);
    EXPECT_EQ(input[0], R"({"request":{"subtype":"initialize"},"request_id":"quon-1","type":"control_request"})");
    EXPECT_EQ(input[1], R"({"message":{"content":[{"text":"hello","type":"text"}],"role":"user"},"type":"user"})");
    auto record = holder->record();
    EXPECT_EQ(record["unknown"], 1);
    EXPECT_EQ(record["unknown_types"], json::array({"mystery"}));
    EXPECT_EQ(record["source"], "claude");
    EXPECT_EQ(record["agent_session_id"], "claude-sess-1");
    EXPECT_EQ(record["seq"], event_frames(client->frames()).size());
}

TEST_F(LaneE2E, ClaudeQuestionAnswersEveryQuestionAndOnlyAllowAllows) {
    start("claude");
    say("question");
    json question = wait_event(*client, [](const json& e) { return e["type"] == "permission_prompt"; });
    ASSERT_FALSE(question.is_null());
    EXPECT_EQ(question["pending"]["kind"], "question");
    client->send_json({{"op", "answer"}, {"id", "q1"}, {"answer", "Yes"}});
    ASSERT_FALSE(wait_text("answer ok").is_null());
    client->frames().clear();
    say("deny");
    ASSERT_FALSE(wait_event(*client, [](const json& e) { return e["type"] == "permission_prompt"; }).is_null());
    client->send_json({{"op", "answer"}, {"id", "r2"}, {"answer", "approve"}});
    ASSERT_FALSE(wait_text("answer ok").is_null());

    client->send_json({{"op", "set_model"}, {"model", "opus"}});
    client->send_json({{"op", "set_mode"}, {"mode", "plan"}});
    client->send_json({{"op", "set_effort"}, {"effort", "high"}});
    ASSERT_TRUE(record_shows([](const json& r) { return r.value("effort", "") == "high"; }));
    // The holder records the effort once it has written the request; the vendor logs what it reads
    // on its own time, so wait for the last request to reach its log.
    std::vector<std::string> input;
    ASSERT_TRUE(test::eventually([&] {
        input = vendor_input();
        return !input.empty() && input.back().find("apply_flag_settings") != std::string::npos;
    }, 10, [] { ::poll(nullptr, 0, 20); })) << test::read_text_file(dir / "stdin.jsonl");
    ASSERT_GE(input.size(), 3u);
    std::vector<std::string> last(input.end() - 3, input.end());
    EXPECT_EQ(last, (std::vector<std::string>{
                        R"({"request":{"model":"opus","subtype":"set_model"},"request_id":"quon-2","type":"control_request"})",
                        R"({"request":{"mode":"plan","subtype":"set_permission_mode"},"request_id":"quon-3","type":"control_request"})",
                        R"({"request":{"settings":{"effortLevel":"high"},"subtype":"apply_flag_settings"},"request_id":"quon-4","type":"control_request"})"}));
    auto record = holder->record();
    EXPECT_EQ(record["model"], "opus");
    EXPECT_EQ(record["mode"], "plan");
}

TEST_F(LaneE2E, ClaudeArgvEnvironmentAndPrivateFiles) {
    test::ScopedEnv claudecode{"CLAUDECODE", std::string("1")};
    start("claude", {"--", "--model", "x"});
    ASSERT_TRUE(record_shows([](const json& r) { return r.value("agent_pid", 0) > 0; }));
    ASSERT_TRUE(test::eventually([&] { return !vendor_starts().empty(); }));
    json first = vendor_starts()[0];
    std::string mcp_path = dir / "quon-empty-mcp.json";
    json golden = {"-p", "--verbose", "--output-format", "stream-json", "--input-format", "stream-json",
                   "--include-partial-messages", "--permission-prompt-tool", "stdio", "--replay-user-messages",
                   "--strict-mcp-config", "--mcp-config=" + mcp_path, "--model", "x"};
    EXPECT_EQ(first["argv"], golden);
    EXPECT_FALSE(first["env"].contains("CLAUDECODE"));
    EXPECT_EQ(first["env"]["VORN_SESSION"], "c1");
    EXPECT_EQ(test::read_text_file(mcp_path), "{\"mcpServers\":{}}\n");
    EXPECT_EQ(file_mode(mcp_path), 0600);
    EXPECT_EQ(file_mode(holder->path("agent.log")), 0600);
    auto record = holder->record();
    EXPECT_EQ(record["vendor_args"], json::array({"--model", "x"}));
    EXPECT_EQ(record["command"][0], vendor_fixture("fake_claude"));
}

TEST_F(LaneE2E, ClaudeInterruptSendsTheControlRequestAndTheTurnEndsCancelled) {
    start("claude");
    client->send_json({{"op", "interrupt"}});  // nothing runs yet
    ASSERT_TRUE(client->read_until([](const auto& frames) {
        for (const auto& f : frames)
            if (f.kind == 'j' && f.payload.find("no turn is running") != std::string::npos) return true;
        return false;
    }));
    say("hang");
    ASSERT_FALSE(wait_text("working").is_null());
    client->send_json({{"op", "interrupt"}});
    json done = wait_event(*client, [](const json& e) { return e["type"] == "turn_complete"; });
    ASSERT_FALSE(done.is_null());
    EXPECT_EQ(done["stop"], "cancelled");
    EXPECT_EQ(vendor_input().back(), R"({"request":{"subtype":"interrupt"},"request_id":"quon-2","type":"control_request"})");
    EXPECT_TRUE(log_has("op interrupt"));
}

TEST_F(LaneE2E, ClaudeExitClearsPendingPromptsAndTheNextSayResumes) {
    start("claude");
    say("ask");
    ASSERT_FALSE(wait_event(*client, [](const json& e) { return e["type"] == "permission_prompt"; }).is_null());
    say("exit 3");
    json error = wait_event(*client, [](const json& e) { return e["type"] == "error"; });
    ASSERT_FALSE(error.is_null());
    EXPECT_EQ(error["message"], "claude exited 3 before ending its session; last stderr line: fatal: the fake dies");
    EXPECT_TRUE(log_has("agent exited 3: claude exited 3 before ending its session"));
    EXPECT_TRUE(record_shows([](const json& r) {
        return r["agent_state"] != "BLOCKED" && r["state"] != "waiting" && r["exit_code"] == 3 && r["agent_pid"] == 0;
    }));
    say("again");
    ASSERT_FALSE(wait_text("got 5 bytes").is_null());
    auto starts = vendor_starts();
    ASSERT_EQ(starts.size(), 2u);
    auto argv = starts[1]["argv"].get<std::vector<std::string>>();
    auto resume = std::find(argv.begin(), argv.end(), "--resume");
    ASSERT_NE(resume, argv.end());
    EXPECT_EQ(*(resume + 1), "claude-sess-1");
}

TEST_F(LaneE2E, ClaudeKilledMidTurnNoLongerShowsWorking) {
    start("claude");
    say("hang");
    ASSERT_FALSE(wait_text("working").is_null());
    ASSERT_TRUE(record_shows([](const json& r) { return r["agent_state"] == "WORKING" && r["agent_pid"] != 0; }));
    auto vendor = holder->record()["agent_pid"].get<pid_t>();
    ASSERT_EQ(::kill(vendor, SIGKILL), 0);
    EXPECT_TRUE(record_shows([](const json& r) {
        return r["agent_state"] == "EXITED" && r["state"] == "exited" && r["agent_pid"] == 0;
    })) << holder->record().dump();
    EXPECT_TRUE(log_has("agent exited 128"));
}

TEST_F(LaneE2E, LateViewerGetsKeptLinesAndReplayHonoursSince) {
    start("claude");
    say("hang");
    ASSERT_FALSE(wait_text("working").is_null());
    auto late = HolderClient::connect(holder->path("sock"));
    ASSERT_TRUE(late);
    std::size_t kept = event_frames(client->frames()).size();
    ASSERT_TRUE(late->read_until([&](const auto& frames) { return event_frames(frames).size() >= kept; }));
    auto replayed = event_frames(late->frames());
    ASSERT_EQ(replayed.size(), kept);
    EXPECT_EQ(replayed.front()["seq"], 1);

    HolderClient& viewer = *late;
    viewer.frames().clear();
    viewer.send_json({{"op", "replay"}, {"since", 2}});
    ASSERT_TRUE(viewer.read_until([&](const auto& frames) { return event_frames(frames).size() >= kept - 2; }));
    auto since = event_frames(viewer.frames());
    ASSERT_EQ(since.size(), kept - 2);
    EXPECT_EQ(since.front()["seq"], 3);
}

TEST_F(LaneE2E, LargePromptWhileTheVendorFloodsItsOutputDoesNotDeadlock) {
    start("claude");
    say("flood");
    say(std::string(2 << 20, 'p'));
    ASSERT_FALSE(wait_text("flood done").is_null());
    ASSERT_FALSE(wait_text("got 2097152 bytes").is_null());
}

TEST_F(LaneE2E, KillEndsTheVendorsWholeProcessGroup) {
    start("claude");
    say("spawn");
    json text = wait_event(*client, [](const json& e) {
        return e["type"] == "assistant_text" && e.value("delta", "").starts_with("child ");
    });
    ASSERT_FALSE(text.is_null());
    pid_t tool = std::stoi(text["delta"].get<std::string>().substr(6));
    ASSERT_TRUE(process_runs(tool));
    client->send_json({{"op", "kill"}});
    ASSERT_TRUE(holder->wait_exit());
    EXPECT_TRUE(test::eventually([&] { return !process_runs(tool); }, 10, [] { ::poll(nullptr, 0, 20); }));
}

TEST_F(LaneE2E, GrokRunsOneProcessPerTurnAndInterruptCancelsIt) {
    start("grok");
    say("hi");
    json end = wait_event(*client, [](const json& e) { return e["type"] == "session_end"; });
    ASSERT_FALSE(end.is_null());
    auto events = event_frames(client->frames());
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0]["type"], "user_message");  // made by the lane itself for grok
    EXPECT_EQ(events[0]["content"], "hi");
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]["seq"], i + 1);
    EXPECT_TRUE(log_has("agent exited 0 (turn done)"));
    EXPECT_TRUE(record_shows([](const json& r) {
        return r["agent_state"] == "IDLE" && r["state"] == "idle" && r["agent_pid"] == 0 && !r.contains("exit_code");
    }));
    client->send_json({{"op", "set_effort"}, {"effort", "low"}});
    EXPECT_TRUE(refused_with("set_effort is not routed for grok"));

    say("hang");
    ASSERT_FALSE(wait_text("working").is_null());
    say("more");
    EXPECT_TRUE(refused_with("a turn is still running"));
    client->send_json({{"op", "interrupt"}});
    json done = wait_event(*client, [](const json& e) { return e["type"] == "turn_complete" && e["stop"] == "cancelled"; });
    ASSERT_FALSE(done.is_null());
    EXPECT_EQ(done["provider"], "grok");
    EXPECT_TRUE(done["cost_basis"].get<std::string>().starts_with("interrupted by a viewer; grok exited "));

    auto starts = vendor_starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0]["argv"], json::array({"--output-format", "streaming-json", "-p", "hi"}));
    EXPECT_EQ(starts[1]["argv"], json::array({"--output-format", "streaming-json", "--resume", "g-1", "-p", "hang"}));
}

TEST_F(LaneE2E, DraneAnswerSendsThePatternAndLaterTurnsResume) {
    start("drane");
    say("ask");
    json prompt = wait_event(*client, [](const json& e) { return e["type"] == "permission_prompt"; });
    ASSERT_FALSE(prompt.is_null());
    EXPECT_EQ(prompt["pending"]["request_id"], "p1");
    EXPECT_TRUE(record_shows([](const json& r) { return r["agent_state"] == "BLOCKED"; }));
    client->send_json({{"op", "answer"}, {"id", "p1"}, {"answer", "always_pattern"}, {"pattern", "git push *"}});
    ASSERT_FALSE(wait_text("answer ok").is_null());
    ASSERT_FALSE(wait_event(*client, [](const json& e) { return e["type"] == "session_end"; }).is_null());
    EXPECT_TRUE(log_has("agent exited 0 (turn done)"));
    say("-x");
    ASSERT_FALSE(wait_text("echo: -x").is_null());
    auto starts = vendor_starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0]["argv"], json::array({"run", "--output", "jsonl", "--permission-prompt", "stdin", "--", "ask"}));
    EXPECT_EQ(starts[1]["argv"],
              json::array({"run", "--output", "jsonl", "--permission-prompt", "stdin", "--resume", "d-1", "--", "-x"}));

    // A turn that continued another session is reported once per lane.
    for (int turn = 0; turn < 2; ++turn) {
        say("stray");
        ASSERT_TRUE(test::eventually([&] { return vendor_starts().size() == 3u + turn; }));
        ASSERT_TRUE(log_has("agent exited 0 (turn done)" + std::string(turn == 0 ? ": drane continued" : "")));
        ASSERT_TRUE(client->read_until([&](const auto& frames) {
            auto events = event_frames(frames);
            return std::count_if(events.begin(), events.end(), [](const json& e) { return e["type"] == "session_end"; }) ==
                   3 + turn;
        }));
    }
    std::vector<json> errors;
    for (const auto& e : event_frames(client->frames()))
        if (e["type"] == "error") errors.push_back(e);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0]["message"].get<std::string>().starts_with(
        "drane continued session d-2, not this lane's d-1: this turn does not have the lane's earlier context"));
}

TEST_F(LaneE2E, CodexQueuesTheNewestPromptUntilTheThreadStartsThenAnswersAndInterrupts) {
    start("codex", {"--cwd", dir.path()});
    say("first");
    say("second");
    ASSERT_TRUE(test::eventually([&] {
        auto log = holder->log();
        return log.find("op say") != std::string::npos && log.find("op say") != log.rfind("op say");
    }));
    { std::ofstream(dir / "go") << ""; }
    ASSERT_FALSE(wait_text("echo: second").is_null());
    ASSERT_FALSE(wait_event(*client, [](const json& e) { return e["type"] == "turn_complete"; }).is_null());
    auto input = vendor_input();
    ASSERT_EQ(input.size(), 4u);
    EXPECT_EQ(input[0], R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"clientInfo":{"name":"quon-hold","title":"quon","version":"0.1.0"}}})");
    EXPECT_EQ(input[1], R"({"jsonrpc":"2.0","method":"initialized"})");
    EXPECT_EQ(input[2], R"({"id":2,"jsonrpc":"2.0","method":"thread/start","params":{"cwd":")" + std::string(dir.path()) + R"("}})");
    EXPECT_EQ(input[3], R"({"id":10,"jsonrpc":"2.0","method":"turn/start","params":{"input":[{"text":"second","type":"text"}],"threadId":"th-1"}})");

    say("ask");
    json prompt = wait_event(*client, [](const json& e) { return e["type"] == "permission_prompt"; });
    ASSERT_FALSE(prompt.is_null());
    EXPECT_EQ(prompt["pending"]["request_id"], "17");
    client->send_json({{"op", "answer"}, {"id", "17"}, {"answer", "accept"}});
    ASSERT_FALSE(wait_text("answer ok").is_null());

    say("hang");
    ASSERT_FALSE(wait_text("working").is_null());
    client->send_json({{"op", "interrupt"}});
    ASSERT_TRUE(test::eventually([&] { return vendor_input().back().find("turn/interrupt") != std::string::npos; }));
    EXPECT_EQ(vendor_input().back(), R"({"id":13,"jsonrpc":"2.0","method":"turn/interrupt","params":{"threadId":"th-1","turnId":"turn-3"}})");
    client->send_json({{"op", "set_model"}, {"model", "m"}});
    EXPECT_TRUE(refused_with("set_model is not routed for codex"));
    EXPECT_EQ(vendor_starts()[0]["argv"], json::array({"app-server"}));
}

TEST_F(LaneE2E, BadResumeIdStopsTheHolderWithExitCode6) {
    holder = std::make_unique<HolderProcess>(dir.path(), "c2",
                                             std::vector<std::string>{"--id", "c2", "--agent", "claude", "--resume", "quon-1a2b"});
    EXPECT_EQ(holder->wait_exit(), 6);
}

}  // namespace
}  // namespace vorn
