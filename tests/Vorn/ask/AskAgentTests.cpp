// The ask agent against a real holder with the fake claude: the holder's command line, the scrubbed
// environment and the MCP file, reuse of a running ASK session, auto-allowing only a state read,
// replies from says, and a killed holder replaced at the next question.
#include <signal.h>

#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/RemoteFixture.h"
#include "Vorn/ask/AskAgent.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using Json = nlohmann::json;

// The agent's lane once it is up (the loop turned meanwhile), or null with the reason.
std::pair<std::shared_ptr<LaneLink>, std::string> ready(test::AppHome& home, AskAgent& a) {
    // Stays empty until the callback has run, which keeps "no answer yet" apart from an answer
    // that carries a null lane.
    std::optional<std::pair<std::shared_ptr<LaneLink>, std::string>> got;
    a.whenReady([&](std::shared_ptr<LaneLink> lane, const std::string& why) { got.emplace(lane, why); });
    home.until([&] { return got.has_value(); }, 20);
    // When the wait runs out first, the caller gets a null lane and "no answer", so its failure
    // message still has a reason to print.
    return got.value_or(std::make_pair(nullptr, std::string("no answer")));
}

// Members are built in the order they are declared, so the home folder and all the environment
// settings are in place before the agent is made. Keep the agent below them when adding a setting.
struct AskAgentTest : ::testing::Test {
    test::AppHome home{"vorn-askagent"};
    test::TempDir vendorDir{"vorn-askagent-vendor"};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", test::vendorFixture("fake_claude")};
    test::ScopedEnv vendor{"FAKE_VENDOR_DIR", vendorDir.path()};
    test::ScopedEnv holder{"VORN_LANE_HOLDER", std::string(VORN_BIN_DIR) + "/quon-hold"};
    test::ScopedEnv kesp{"VORN_KESP", std::string(VORN_SOURCE_DIR) + "/tests/fixtures/kesp/kesp"};
    // This marker and the next are planted so that the check for their absence in the started
    // session means something; without them it would pass even if nothing were scrubbed.
    test::ScopedEnv marker{"CLAUDE_CODE_ENTRYPOINT", std::string("cli")};
    test::ScopedEnv agentMark{"AI_AGENT", std::string("x")};
    std::shared_ptr<AskAgent> agent = AskAgent::make();
    std::vector<std::string> replies;
    std::vector<std::string> permits;

    // A holder is a process of its own and outlives the agent object, so each one on record is
    // told to stop here, while the home folder with the records still exists.
    ~AskAgentTest() override {
        for (const auto& [id, record] : LaneLink::records()) {
            // A record without an integer pid is skipped: converting another type could throw, and
            // an exception leaving a destructor ends the whole test program.
            if (!record.contains("holder_pid") || !record["holder_pid"].is_number_integer()) continue;
            ::kill(static_cast<pid_t>(record["holder_pid"].get<int>()), SIGTERM);
        }
        agent.reset();
    }
    // A failed ASSERT returns from this helper only. The calling test goes on and then fails at
    // its own wait for a reply.
    void ask(const std::string& question) {
        auto [lane, why] = ready(home, *agent);
        ASSERT_TRUE(lane) << why << home.log();
        agent->send(question, [this](const std::string& r) { replies.push_back(r); });
    }
    // Reads the first line only, so it describes the first session the fake vendor was started
    // for. A missing or broken line gives a discarded value instead of an exception, which the
    // caller's is_object() check catches.
    Json started() {
        std::ifstream in(vendorDir / "argv.jsonl");
        std::string line;
        std::getline(in, line);
        return Json::parse(line, nullptr, false);
    }
};

TEST_F(AskAgentTest, StartsARestrictedSessionAndAnswers) {
    // The third argument is ignored and the request is never answered, so a request that gets here
    // stays open.
    agent->onPermit = [this](const std::string& request, const std::vector<std::string>&, auto) { permits.push_back(request); };
    // The question carries a backslash followed by an n, while the expected reply has a real
    // newline: the two characters become one on the way through the fake.
    ask("reply It is 21 \u00B0C.\\nSAY: Twenty-one degrees.");
    ASSERT_TRUE(home.until([&] { return !replies.empty(); }, 20)) << home.log();
    EXPECT_EQ(replies.front(), "It is 21 \u00B0C.\nSAY: Twenty-one degrees.");
    EXPECT_NE(home.log().find("ask-agent: + ASK [" + *agent->holderID + "] CLAUDE \u00B7 SONNET, restricted, MCP kesp + vorn"),
              std::string::npos);

    const Json start = started();
    ASSERT_TRUE(start.is_object());
    std::vector<std::string> argv = start["argv"];
    // These arguments must stand next to each other in exactly this order, because std::search
    // looks for one unbroken run. What comes before the run is not checked.
    const std::vector<std::string> tail = {"--model", "sonnet", "--restricted", "--tools", "", "--mcp-config",
                                           AskAgent::dir() + "/mcp.json", "--strict-mcp-config", "--allowedTools"};
    auto at = std::search(argv.begin(), argv.end(), tail.begin(), tail.end());
    ASSERT_NE(at, argv.end()) << start.dump();
    // The argument after the run is the whole list of allowed tools. It is compared for equality,
    // so adding a tool in AskAgent fails here until this list is changed too. The kesp run tool is
    // not in it, which is why both kesp-run questions below raise a permission request.
    EXPECT_EQ(*(at + static_cast<long>(tail.size())), "mcp__kesp__kesp_find,mcp__kesp__kesp_describe,mcp__kesp__kesp_orient,"
                                                      "mcp__kesp__kesp_owners,mcp__kesp__kesp_traps,mcp__kesp__kesp_permissions,"
                                                      "mcp__kesp__kesp_vocab,mcp__kesp__kesp_inventory,mcp__kesp__kesp_coverage,"
                                                      "mcp__vorn__desk_windows,mcp__vorn__desk_status,mcp__vorn__desk_layout,"
                                                      "mcp__vorn__desk_doctor");
    EXPECT_EQ(start["cwd"], AskAgent::dir());
    EXPECT_FALSE(start["env"].contains("CLAUDE_CODE_ENTRYPOINT"));
    EXPECT_FALSE(start["env"].contains("AI_AGENT"));
    EXPECT_EQ(start["env"]["VORN_SESSIONS_DIR"], LaneLink::sessionsFolder());

    const Json mcp = Json::parse(readWholeFile(AskAgent::dir() + "/mcp.json").value_or(""), nullptr, false);
    // VORN_KESP names the kesp program, and the MCP server is expected beside it in the same
    // folder under the name kesp-mcp.
    EXPECT_EQ(mcp["mcpServers"]["kesp"]["command"], std::string(VORN_SOURCE_DIR) + "/tests/fixtures/kesp/kesp-mcp");
    EXPECT_EQ(mcp["mcpServers"]["kesp"]["env"]["KESP_CALLER"], "vorn-ask-agent");
    EXPECT_EQ(mcp["mcpServers"]["vorn"]["args"], Json::array({"mcp"}));

    // A state read is allowed by the agent itself; another record reaches the user.
    ask("kesp-run state.resources");
    // The text after << is built only when the wait fails, so this dump of the lane's items costs
    // nothing in a passing run.
    ASSERT_TRUE(home.until([&] { return replies.size() == 2; }, 20)) << [&] {
        std::string items;
        for (const auto& i : agent->lane->stream.items())
            items += i.tag + "|" + i.text + "|" + (i.open ? "open" : "") + "|" + i.requestId.value_or("") + "\n";
        return items + agent->lane->stream.state();
    }();
    EXPECT_EQ(replies.back(), "answer ok");
    EXPECT_NE(home.log().find("ask-agent: auto-allowed read state.resources"), std::string::npos) << home.log();
    EXPECT_TRUE(permits.empty());
    ask("kesp-run system.volume");
    ASSERT_TRUE(home.until([&] { return !permits.empty(); }, 20)) << [&] {
        std::string items;
        for (const auto& i : agent->lane->stream.items())
            items += i.tag + "|" + i.text + "|" + (i.open ? "open" : "") + "|" + i.requestId.value_or("") + "\n";
        return items + agent->lane->stream.state();
    }();
    EXPECT_EQ(permits.front(), "LINK \u00B7 kesp kesp run \u00B7 system.volume");
    // Twenty more turns of the loop give a repeated request the chance to arrive; counting
    // straight after the first would miss it.
    for (int i = 0; i < 20; ++i) home.loop().runOnce(0.01);
    EXPECT_EQ(permits.size(), 1u) << "one request reaches the user once";
}

TEST_F(AskAgentTest, ReusesARunningSessionAndReplacesAKilledOne) {
    ask("hello");
    ASSERT_TRUE(home.until([&] { return !replies.empty(); }, 20)) << home.log();
    // Copied, because holderID will name another holder once this one is replaced.
    const std::string first = *agent->holderID;
    // A second agent knows nothing of the first and can find the running session only through the
    // records both share.
    auto other = AskAgent::make();
    ASSERT_TRUE(ready(home, *other).first);
    EXPECT_EQ(other->holderID, first) << "a running ASK session is found and reused";
    other.reset();

    auto record = LaneLink::record(first);
    ASSERT_TRUE(record && (*record)["holder_pid"].is_number_integer());
    ::kill(static_cast<pid_t>((*record)["holder_pid"].get<int>()), SIGKILL);
    // The next question must wait for this; asked earlier, it could still go to the lane of the
    // dead holder.
    ASSERT_TRUE(home.until([&] { return !agent->lane; }, 10)) << "the lane is dropped when its holder goes";
    // SIGKILL leaves the holder no chance to remove its socket file. A record counts as a running
    // session only while that file is there, so it is removed by hand before the next search.
    FileSystem::remove(LaneLink::sessionsFolder() + "/" + first + ".sock");
    ask("hello again");
    ASSERT_TRUE(home.until([&] { return replies.size() == 2; }, 20)) << home.log();
    EXPECT_NE(agent->holderID, first);
    // "hello again" is 5 + 1 + 5 = 11 bytes, so the new session got the question whole.
    EXPECT_EQ(replies.back(), "got 11 bytes");
}

TEST_F(AskAgentTest, ATurnLeftWaitingEndsWithAFailure) {
    // Far shorter than the wait below, so the limit and not the test's patience ends the turn. It
    // is static, shared by every agent in the process, hence the reset to 300 at the end.
    AskAgent::turnLimit = 1.0;
    ask("hang");
    ASSERT_TRUE(home.until([&] { return !replies.empty(); }, 10)) << home.log();
    EXPECT_EQ(replies.front(), "\u2298 The ASK agent did not answer.");
    AskAgent::turnLimit = 300;
}

// With the holder there and no claude: the holder's own reason comes back, its socket is removed,
// and no other holder is started for a question or a warm-up until what its search depends on
// (here PATH) changes.
TEST(AskAgentVendor, AMissingVendorIsToldAndNotStartedAgain) {
    test::AppHome home{"vorn-askagent-missing"};
    // With the variable unset, the holder has to look for claude through the login shell, which is
    // why SHELL and PATH are fixed as well: the shell's path is part of the expected reason.
    test::ScopedEnv noClaude{"QUON_CLAUDE_BIN", std::nullopt};
    test::ScopedEnv holder{"VORN_LANE_HOLDER", std::string(VORN_BIN_DIR) + "/quon-hold"};
    test::ScopedEnv shell{"SHELL", std::string("/bin/sh")};
    test::ScopedEnv path{"PATH", std::string("/usr/bin:/bin")};
    auto agent = AskAgent::make();
    const std::string why = "quon-hold: agent lane: claude: command not found by the login shell /bin/sh; set QUON_CLAUDE_BIN to its path";
    // Counts the names ending in ".sock". The test for more than 5 characters comes first because
    // size() is unsigned: for a shorter name, size() - 5 would wrap round to a huge position and
    // substr would throw.
    auto sockets = [&] {
        size_t n = 0;
        for (const auto& name : FileSystem::list(LaneLink::sessionsFolder())) n += name.size() > 5 && name.substr(name.size() - 5) == ".sock";
        return n;
    };
    // Both rounds get the same reason, but the log below shows one start only: the second answer
    // comes from the remembered failure.
    for (int question = 0; question < 2; ++question) {
        auto [lane, reason] = ready(home, *agent);
        EXPECT_FALSE(lane);
        EXPECT_EQ(reason, why) << home.log();
    }
    agent->warm();
    EXPECT_EQ(home.count("ask-agent: + ASK ["), 1u) << home.log();
    EXPECT_EQ(sockets(), 0u) << "the socket of a holder that died before it served is removed";
    EXPECT_EQ(home.count("ended before it served"), 1u) << home.log();

    // Differs from the PATH above only by the added folder. The outcome is the same failure, so
    // the second start line in the log is what proves a new try.
    test::ScopedEnv otherPath{"PATH", std::string("/usr/local/bin:/usr/bin:/bin")};
    EXPECT_EQ(ready(home, *agent).second, why);
    EXPECT_EQ(home.count("ask-agent: + ASK ["), 2u) << "a changed PATH is worth another try";
}

TEST(AskAgentFiles, ExistingHolderSortsTheFolderAndSkipsOtherCrews) {
    test::AppHome home{"vorn-askagent-files"};
    auto agent = AskAgent::make();
    EXPECT_FALSE(agent->existingHolder());
    const std::string folder = LaneLink::sessionsFolder();
    // The socket is an empty plain file: existingHolder() looks only at whether it exists and does
    // not connect.
    auto write = [&](const std::string& id, const Json& record, bool socket) {
        (void)writeFileAtomically(folder + "/" + id + ".json", record.dump());
        if (socket) (void)writeFileAtomically(folder + "/" + id + ".sock", "");
    };
    // The two valid holders are written in falling order, so choosing b0000002 shows that names
    // are sorted and not taken as they were created. Each of the other three sorts before it and
    // fails one condition: a0000001 has no socket, a0000000 is a term lane and 9000000f belongs to
    // another crew. Any condition dropped would change the result.
    write("c0000003", {{"lane", "agent"}, {"crew", "ASK"}}, true);
    write("b0000002", {{"lane", "agent"}, {"crew", "ASK"}}, true);
    write("a0000001", {{"lane", "agent"}, {"crew", "ASK"}}, false);
    write("a0000000", {{"lane", "term"}, {"crew", "ASK"}}, true);
    write("9000000f", {{"lane", "agent"}, {"crew", "FIX"}}, true);
    EXPECT_EQ(agent->existingHolder(), "b0000002");
    // The Claude markers go and PATH stays, while VORN_SESSIONS_DIR is replaced by this program's
    // own folder and not passed through as "/elsewhere".
    EXPECT_EQ(AskAgent::scrubbedEnvironment({{"CLAUDECODE", "1"}, {"CLAUDE_CODE_X", "1"}, {"CLAUDE_PID", "1"},
                                             {"CLAUDE_EFFORT", "1"}, {"PATH", "/bin"}, {"VORN_SESSIONS_DIR", "/elsewhere"}}),
              (std::map<std::string, std::string>{{"PATH", "/bin"}, {"VORN_SESSIONS_DIR", folder}}));
}

}  // namespace
}  // namespace vorn
