// The agent tile against real holders: a structured lane with the fake claude linked as a tab, a
// prompt typed into HAIL and held for its take-back window, the lane's answer in the transcript, a
// question answered through its pill, the command line's lane operations and the tab bookkeeping.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/RemoteFixture.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::AppHome;

bool hasText(const std::vector<AgentStream::Item>& items, const std::string& text) {
    for (const auto& item : items)
        if (item.text.find(text) != std::string::npos) return true;
    return false;
}

struct LaneFixture {
    AppHome home{"vorn-lt"};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", test::vendorFixture("fake_claude")};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    std::unique_ptr<test::HolderProcess> holder;
    std::shared_ptr<LinkTile> tile;

    explicit LaneFixture(double undoSeconds = 0) {
        UserDefaults::standard().setJson("hail.undoSeconds", undoSeconds);
        holder = test::startHolder(home, "0a1b2c3d", {"--agent", "claude", "--crew", "fix"});
        tile = LinkTile::make();
    }
    ~LaneFixture() {
        if (tile) tile->close();
    }
    void type(const std::string& text) {
        tile->hailField->setStringValue(text);
        tile->controlTextDidChange(*tile->hailField);
    }
    bool shows(const std::string& text) {
        return home.until([&] { return hasText(tile->stream->items, text); });
    }
};

TEST(TileLinking, LaneTabNamedByCrewAndKind) {
    LaneFixture f;
    std::vector<int64_t> switched;
    f.tile->onSwitch = [&](int64_t pid) { switched.push_back(pid); };
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", false));
    ASSERT_EQ(f.tile->sessions.size(), 1u);
    EXPECT_EQ(f.tile->sessions[0].name, "FIX\u00B7S");
    EXPECT_EQ(f.tile->sessions[0].laneAgent, "claude");
    EXPECT_TRUE(switched.empty());  // without focus nothing switches
    EXPECT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", false));
    EXPECT_EQ(f.tile->sessions.size(), 1u);  // one tab per lane
    EXPECT_FALSE(f.tile->linkLane("0f0f0f0f", "gone", true));
    EXPECT_EQ(f.home.count("lane 0f0f0f0f: no socket to attach"), 1u);

    auto saved = f.tile->savedTabs();
    EXPECT_EQ(saved.lanes, std::vector<std::string>{"0a1b2c3d"});
    EXPECT_TRUE(saved.pids.empty());
    EXPECT_EQ(saved.current, "lane:0a1b2c3d");
    f.tile->refresh();
    ASSERT_EQ(f.tile->strip->pills().size(), 1u);
    EXPECT_EQ(f.tile->strip->pills()[0].key, "lane:0a1b2c3d");
    EXPECT_TRUE(f.tile->strip->pills()[0].structured);
}

TEST(HailSend, PromptReachesTheLaneAndItsAnswerShows) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    f.type("hello");
    EXPECT_TRUE(f.tile->doCommandBySelector(*f.tile->hailField, "insertNewline:"));
    EXPECT_EQ(f.tile->hailText(), "");
    EXPECT_EQ(f.tile->placeholder, "SAID TO FIX\u00B7S");
    // The fake agent answers with the byte count of what it got.
    EXPECT_TRUE(f.shows("got 5 bytes")) << f.home.log();
    EXPECT_TRUE(hasText(f.tile->stream->items, "hello"));
}

TEST(HailLine, HeldSendsTakeBackAndGoneTabs) {
    LaneFixture f(0.4);
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    f.type("one");
    f.tile->submitHail();
    f.type("two");
    f.tile->submitHail();
    EXPECT_EQ(f.tile->held.size(), 2u);
    EXPECT_EQ(f.tile->placeholder, "SENDING TO FIX\u00B7S IN 0 S \u00B7 ESC TAKES IT BACK");
    // Esc takes back the newest; the older one still goes.
    f.tile->hailEscape();
    EXPECT_EQ(f.tile->hailText(), "two");
    EXPECT_EQ(f.tile->held.size(), 1u);
    EXPECT_TRUE(f.shows("got 3 bytes")) << f.home.log();
    EXPECT_TRUE(f.tile->held.empty());

    // Up in the empty field recalls what was sent to this tab; Esc with text clears it.
    f.tile->hailEscape();
    EXPECT_EQ(f.tile->hailText(), "");
    EXPECT_TRUE(f.tile->recallHail());
    EXPECT_EQ(f.tile->hailText(), "two");

    // A held prompt whose tab went comes back to the field.
    f.type("three");
    f.tile->submitHail();
    f.tile->unlink(0);
    EXPECT_TRUE(f.home.until([&] { return f.tile->held.empty(); }));
    EXPECT_EQ(f.tile->hailText(), "three");
    EXPECT_EQ(f.tile->placeholder, "FIX\u00B7S IS GONE \u2014 NOT SENT");
}

TEST(Answers, QuestionPillSendsTheExactAnswer) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    f.type("ask");
    f.tile->submitHail();
    auto* lane = f.tile->sessions[0].lane.get();
    ASSERT_TRUE(f.home.until([&] { return lane->stream.pending().has_value(); })) << f.home.log();
    f.tile->refresh();
    EXPECT_EQ(f.tile->sessions[0].state, "waiting");
    f.tile->answer(999);  // not an answer code
    EXPECT_TRUE(lane->stream.pending().has_value());
    f.tile->answer(0);
    EXPECT_EQ(f.tile->placeholder.rfind("ANSWERED \u00B7 ", 0), 0u) << f.tile->placeholder;
    EXPECT_TRUE(f.home.until([&] { return !lane->stream.pending().has_value(); })) << f.home.log();
}

TEST(LaneOps, SayAnswersWithStateAndSequence) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", false));
    auto [ok, text, fields] = f.tile->laneOp("fix", "say", "hi");
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(text, "sent");
    auto j = json::parse(fields);
    EXPECT_EQ(j["tab"], "FIX");
    EXPECT_EQ(j["state"], "working");
    EXPECT_TRUE(j["last_seq"].is_number_integer());
    EXPECT_TRUE(j["pending"].is_null());
    EXPECT_TRUE(f.shows("got 2 bytes"));

    auto [ok2, text2, _] = f.tile->laneOp("fix", "answer", "1");
    EXPECT_FALSE(ok2);
    EXPECT_EQ(text2, "fix has nothing pending");
    EXPECT_EQ(std::get<1>(f.tile->laneOp("fix", "dance", "")), "op: say | answer | model | mode");
    EXPECT_EQ(std::get<1>(f.tile->laneOp("nope", "say", "x")), "no structured tab nope");
}

TEST(EndRestart, CommandLineRepliesAndTabRemoval) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    int empties = 0, saves = 0;
    f.tile->onEmpty = [&] { ++empties; };
    f.tile->onSessionsChanged = [&] { ++saves; };
    EXPECT_EQ(f.tile->restartTab("nope", false), std::make_pair(false, std::string("no tab nope")));
    f.tile->refresh();
    EXPECT_EQ(f.tile->restartTab("fix\u00B7s", false),
              std::make_pair(false, std::string("FIX\u00B7S is idle, not exited \u2014 End & Restart from its tab menu")));
    f.tile->unlink(0);
    EXPECT_EQ(empties, 1);
    EXPECT_GE(saves, 1);
    EXPECT_TRUE(f.tile->sessions.empty());
}

}  // namespace
}  // namespace vorn
