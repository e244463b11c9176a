// The live agents from real session files and real processes: the board's list (names, order,
// pending questions, the digest cache), the blocked-agent watch and the action ring's slice.
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/bridge/AgentStates.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Platform/ui/Window.h"
#include "Vorn/windows/DisplayState.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"
#include "tests/Vorn/agentdesk/SleepingProcess.h"
#include "Vorn/agents/LiveAgents.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A real process for liveness: `sleep` for a minute, ended with the test.
// 2025-12-15 10:00 UTC plus minutes, in the milliseconds of a session file.
int64_t at(int minutes) { return (1'765'792'800LL + minutes * 60LL) * 1000; }

struct BridgeAgentsHome : test::AgentDeskHome {
    std::vector<std::unique_ptr<test::SleepingProcess>> sleepers;

    pid_t agent(const std::string& cwd, const std::string& status, std::optional<int64_t> started,
                const std::string& entrypoint = "cli") {
        sleepers.push_back(std::make_unique<test::SleepingProcess>());
        const pid_t pid = sleepers.back()->pid;
        json j{{"pid", pid}, {"sessionId", "sess-" + std::to_string(pid)}, {"cwd", cwd}, {"status", status},
               {"kind", "interactive"}, {"entrypoint", entrypoint}};
        if (started) j["startedAt"] = *started;
        write(home / (".claude/sessions/" + std::to_string(pid) + ".json"), j.dump());
        return pid;
    }
    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    void append(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::app) << text;
    }
    std::string transcript(pid_t pid, const std::string& cwd) {
        return *AgentRecord::transcriptPath(home.path(), cwd, "sess-" + std::to_string(pid));
    }
    std::vector<std::string> names(const std::vector<BridgeAgent>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.label());
        return out;
    }
};

const std::string kOpenTool =
    R"({"type":"assistant","timestamp":"2025-12-15T10:00:00.000Z","message":{"content":[{"type":"tool_use","id":"t1","name":"Bash","input":{"command":"rm -rf build"}}]}})"
    "\n";

TEST_F(BridgeAgentsHome, BridgeAgentsNamesOrderAndPending) {
    const pid_t api1 = agent("/work/api", "idle", at(0));
    const pid_t api2 = agent("/work/api", "idle", at(5));
    const pid_t web = agent("/work/web", "busy", at(-60));
    const pid_t asks = agent("/work/ask", "waiting", std::nullopt);
    agent("/work/desk", "idle", at(1), "claude-desktop");
    write(home / ".claude/sessions/1.json", json{{"pid", 999999}, {"sessionId", "gone"}, {"cwd", "/x"}}.dump());
    write(home / ".claude/sessions/broken.json", "{");
    write(transcript(asks, "/work/ask"), kOpenTool);
    write(transcript(web, "/work/web"), kOpenTool);

    auto rows = deskAgents(*wm).live->bridgeAgents();
    EXPECT_EQ(names(rows), (std::vector<std::string>{"WEB", "API\u00B72", "API", "ASK"}));
    EXPECT_EQ(rows[1].record.pid, api2);
    EXPECT_EQ(rows[2].record.pid, api1);
    EXPECT_TRUE(rows[3].pending);  // waiting with an open tool use
    EXPECT_FALSE(rows[0].pending);  // the same transcript, but busy
    for (const auto& r : rows) {
        EXPECT_TRUE(r.bg) << r.label();
        EXPECT_GE(r.rssMB, 0);
    }
}

TEST_F(BridgeAgentsHome, BridgeAgentsDigestIsReadAgainOnlyWhenTheFileGrows) {
    const pid_t pid = agent("/work/api", "idle", at(0));
    const std::string path = transcript(pid, "/work/api");
    write(path, kOpenTool);
    deskAgents(*wm).live->transcriptCache["/elsewhere/old.jsonl"] = {};
    deskAgents(*wm).live->bridgeAgents();
    ASSERT_EQ(deskAgents(*wm).live->transcriptCache.size(), 1u);  // pruned to the rows listed
    deskAgents(*wm).live->transcriptCache[path].text = "marker";
    deskAgents(*wm).live->bridgeAgents();
    EXPECT_EQ(deskAgents(*wm).live->transcriptCache[path].text, "marker");  // unchanged file: not read again
    append(path, kOpenTool);
    deskAgents(*wm).live->bridgeAgents();
    EXPECT_NE(deskAgents(*wm).live->transcriptCache[path].text, "marker");
    fs::remove(path);
    deskAgents(*wm).live->bridgeAgents();
    EXPECT_TRUE(deskAgents(*wm).live->transcriptCache.empty());
}

// Older CLIs put a session's summary row at the top of its transcript: a transcript far longer than
// the digest's tail is still titled by it (its leaf a message of the file), and a summary of another
// session's conversation stays out.
TEST_F(BridgeAgentsHome, ALongTranscriptIsTitledByTheSummaryAtItsTop) {
    const pid_t pid = agent("/work/api", "idle", at(0));
    const std::string path = transcript(pid, "/work/api");
    std::string body;
    for (int i = 0; i < 6000; ++i)
        body += R"({"type":"user","uuid":"m)" + std::to_string(i) + R"(","message":{"content":"step )" + std::to_string(i) +
                R"( of the long migration, with words enough to fill the file"}})" "\n";
    ASSERT_GT(body.size(), 2 * 262'144u) << "longer than the digest's tail";
    for (const auto& [leaf, title] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"m1", "Database migration"}, {"m3999", "Database migration"}, {"elsewhere", std::nullopt}}) {
        SCOPED_TRACE(leaf);
        write(path, R"({"type":"summary","summary":"Database migration","leafUuid":")" + leaf + "\"}\n" + body);
        auto rows = deskAgents(*wm).live->bridgeAgents();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, title);
    }
}

TEST_F(BridgeAgentsHome, BlockedScanOrderAndDeclarationsFollowTheLiveAgents) {
    const pid_t late = agent("/work/late", "waiting", at(30));
    const pid_t early = agent("/work/early", "waiting", at(0));
    const pid_t none = agent("/work/none", "waiting", std::nullopt);
    agent("/work/busy", "busy", at(10));
    deskAgents(*wm).live->scanBlocked();
    ASSERT_EQ(deskAgents(*wm).live->blocked.size(), 3u);
    EXPECT_EQ(deskAgents(*wm).live->blocked[0].record.pid, none);
    EXPECT_EQ(deskAgents(*wm).live->blocked[1].record.pid, early);
    EXPECT_EQ(deskAgents(*wm).live->blocked[2].record.pid, late);
    EXPECT_EQ(deskAgents(*wm).live->liveAgents.size(), 4u);
    EXPECT_EQ(wm->agentHooks->blockedAgents().size(), 3u);

    // A declaration of a live session stays; an unlistable folder skips the pass instead of ending it.
    AgentDeclaration d("sess-" + std::to_string(early), early, AgentDeclaration::State::done, std::string("x"),
                       std::nullopt, std::nullopt, std::nullopt, std::string("backlog"), Date{});
    ASSERT_TRUE(AgentStates::shared().declare(d));
    deskAgents(*wm).live->scanBlocked();
    EXPECT_TRUE(AgentStates::shared().get(d.session));
    fs::permissions(home / ".claude/sessions", fs::perms::none);
    deskAgents(*wm).live->scanBlocked();
    fs::permissions(home / ".claude/sessions", fs::perms::owner_all);
    if (::geteuid() != 0) EXPECT_TRUE(AgentStates::shared().get(d.session));
    fs::remove(home / (".claude/sessions/" + std::to_string(early) + ".json"));
    deskAgents(*wm).live->scanBlocked();
    EXPECT_FALSE(AgentStates::shared().get(d.session));
    EXPECT_EQ(deskAgents(*wm).live->blocked.size(), 2u);
}

TEST_F(BridgeAgentsHome, BlockedScanRepaintsTheCommsPadOnlyWhenTheNamesChange) {
    wm->start();
    advance(*wm, 0.5);
    ASSERT_FALSE(wm->displays.empty());
    ConsoleWindow& console = wm->displays.begin()->second->console();
    ASSERT_TRUE(console.s.commsDot);
    const pid_t api = agent("/work/api", "waiting", at(0));
    deskAgents(*wm).live->scanBlocked();
    EXPECT_EQ(console.s.lastBlocked, std::vector<std::string>{"API"});
    EXPECT_FALSE(console.s.commsDot->hidden);  // the lamp of an agent waiting on the user
    // A pass that finds the same names leaves the pad as it is.
    console.s.commsDot->hidden = true;
    deskAgents(*wm).live->scanBlocked();
    EXPECT_TRUE(console.s.commsDot->hidden);
    // A second waiting agent (started earlier, so listed first) repaints it.
    agent("/work/web", "waiting", at(-30));
    deskAgents(*wm).live->scanBlocked();
    EXPECT_EQ(console.s.lastBlocked, (std::vector<std::string>{"WEB", "API"}));
    EXPECT_FALSE(console.s.commsDot->hidden);
    (void)api;
}

TEST_F(BridgeAgentsHome, BlockedScanWatchRoutesToAHiddenTileOrSaysNoWindow) {
    wm->start();
    advance(*wm, 0.5);
    ASSERT_FALSE(wm->displays.empty());
    ConsoleWindow& console = wm->displays.begin()->second->console();
    // No tab, no terminal tile and no window of its process tree.
    const pid_t lone = agent("/work/lone", "idle", at(0));
    BridgeAgent row;
    for (const auto& a : deskAgents(*wm).live->bridgeAgents())
        if (a.record.pid == lone) row = a;
    ASSERT_EQ(row.record.pid, lone);
    deskAgents(*wm).live->watchAgent(row);
    ASSERT_TRUE(console.s.appText);
    EXPECT_EQ(console.s.appText->string, "LONE \u00B7 NO WINDOW FOUND");

    // An agent held in a terminal tile kept off the desk: the tile comes back.
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    auto id = deskAgents(*wm).holders->newTerm("OPS", home.path(), {"/bin/sh"}, false);
    ASSERT_TRUE(id);
    auto tile = deskAgents(*wm).holders->terms.at(*id);
    ASSERT_FALSE(wm->windows.count(tile->window->windowNumber()));
    BridgeAgent held = row;
    held.holderID = *id;
    held.name = "OPS";
    deskAgents(*wm).live->watchAgent(held);
    advance(*wm, 0.5);
    EXPECT_TRUE(wm->windows.count(tile->window->windowNumber()));
    tile->kill();
    EXPECT_TRUE(until([&] { return !Paths::exists(LaneLink::sessionsFolder() + "/" + *id + ".sock"); }))
        << "the killed session's holder ends";
}

TEST_F(BridgeAgentsHome, AgentRingLabelsAndRanks) {
    const pid_t a = agent("/work/api", "idle", at(0));
    const pid_t b = agent("/work/api", "waiting", at(10));
    const pid_t c = agent("/work/web", "busy", at(-60));
    deskAgents(*wm).live->scanBlocked();
    const auto ring = deskAgents(*wm).live->ringAgents();
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring[0].pid, b);
    EXPECT_EQ(ring[0].label, "API\u00B72");
    EXPECT_EQ(ring[0].state, "waiting");
    EXPECT_EQ(ring[1].pid, c);
    EXPECT_EQ(ring[1].label, "WEB");
    EXPECT_EQ(ring[1].state, "working");
    EXPECT_EQ(ring[2].pid, a);
    EXPECT_EQ(ring[2].label, "API");
    EXPECT_EQ(ring[2].state, "idle");
}

TEST_F(BridgeAgentsHome, LinksForNamesAndEscapedPaths) {
    const pid_t a = agent("/work/api", "idle", at(0));
    agent("/work/api", "idle", at(5));
    write(transcript(a, "/work/api"),
          R"({"type":"assistant","message":{"content":[{"type":"text","text":"see https://example.com/a and C:\\new and https:\/\/example.com\/b"}]}})"
          "\n");
    agents->board = deskAgents(*wm).live->bridgeAgents();  // the agent side lists what the desk found
    EXPECT_TRUE(deskAgents(*wm).live->linksFor(std::nullopt).empty());  // the agent tile is closed
    EXPECT_TRUE(deskAgents(*wm).live->linksFor(std::string("nobody")).empty());
    const auto links = deskAgents(*wm).live->linksFor(std::string("api"));
    ASSERT_FALSE(links.empty());
    ASSERT_EQ(links.size(), 2u);
    std::set<std::string> urls;
    for (const auto& l : links) {
        urls.insert(l.url.absolute());
        // One line for both: the escaped backslash before "new" did not break it.
        EXPECT_EQ(l.context.rfind("{\"type\"", 0), 0u) << l.context;
    }
    EXPECT_EQ(urls, (std::set<std::string>{"https://example.com/a", "https://example.com/b"}));  // "\/" read as "/"
    EXPECT_TRUE(deskAgents(*wm).live->linksFor(std::string("api 2")).empty());  // API·2 has no transcript
}

}  // namespace
}  // namespace vorn
