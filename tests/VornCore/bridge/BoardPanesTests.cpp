// What the board's panes list: triage groups, background work, friction, session rows, the context
// pane's texts and the fleet pills with their enable rules.
#include <gtest/gtest.h>

#include "VornCore/bridge/BoardPanes.h"

namespace vorn {
namespace {

using namespace BoardPanes;

const Date now = Date(std::chrono::seconds(1'765'790'000));

Palette palette() {
    Palette p;
    p.name = "test";
    p.primary = SRGBColour::bytes(10, 20, 200);
    p.text = SRGBColour::bytes(240, 240, 240);
    p.band = SRGBColour::bytes(1, 2, 3);
    p.alert = SRGBColour::bytes(200, 0, 0);
    p.accents = {SRGBColour::bytes(100, 0, 0), SRGBColour::bytes(0, 100, 0)};
    return p;
}

BridgeAgent agent(const std::string& name, const std::string& status, bool holder = false) {
    BridgeAgent a;
    a.name = name;
    a.record.status = status;
    a.record.cwd = "/work/" + name;
    a.record.pid = 100;
    a.record.sessionId = "sess-" + name;
    if (holder) {
        a.holderID = "h-" + name;
        a.crew = "CREW";
    }
    return a;
}

BridgeAgent declared(const std::string& name, AgentDeclaration::State state, std::optional<std::string> summary,
                     std::optional<std::string> next, bool holder) {
    BridgeAgent a = agent(name, "idle", holder);
    a.declared = AgentDeclaration("sess-" + name, 100, state, summary, next, std::string("op"), std::nullopt,
                                  std::nullopt, now);
    return a;
}

SessionLedger::Entry entry(const std::string& name, std::optional<double> goneAt) {
    SessionLedger::Entry e;
    e.sessionId = "id-" + name;
    e.name = name;
    e.goneAt = goneAt;
    return e;
}

double ledgerNow() { return std::chrono::duration<double>(now.time_since_epoch()).count() - 978307200.0; }

TEST(BoardPanes, TriageGroupsInOrderWithTheirRemedies) {
    BridgeAgent asks = agent("a", "waiting");
    asks.pending = AgentFeed::Entry{std::nullopt, "ASK", "Pick a branch"};
    BridgeAgent tool = agent("b", "waiting");
    tool.pending = AgentFeed::Entry{std::nullopt, "TOOL", "rm -rf build"};
    BridgeAgent bare = agent("c", "waiting");
    const std::vector<BridgeAgent> agents{
        agent("idle", "idle", true), asks, declared("nx", AgentDeclaration::State::next, std::nullopt, "ship it", false),
        tool, declared("rd", AgentDeclaration::State::ready, std::nullopt, std::nullopt, false), agent("w", "busy"),
        bare, declared("go", AgentDeclaration::State::next, std::nullopt, std::nullopt, true), agent("idle2", "idle")};
    const std::vector<SessionLedger::Entry> recoverable{entry("LOST", ledgerNow() - 90 * 60), entry("NOTIME", std::nullopt),
                                                       entry("OLDER", ledgerNow() - 60)};
    const Pane pane = triage(agents, recoverable, 2, palette(), now);

    struct Expected {
        const char* name;
        const char* detail;
        const char* action;
        Act::Kind kind;
    };
    const Expected expected[] = {
        {"A", "ASKS \u00B7 Pick a branch", "ANSWER \u25B8", Act::Kind::watch},
        {"B", "AWAITS \u00B7 TOOL \u00B7 rm -rf build", "ANSWER \u25B8", Act::Kind::watch},
        {"C", "AWAITS \u00B7 INPUT", "ANSWER \u25B8", Act::Kind::watch},
        {"LOST", "LOST 1H AGO", "RESUME \u25B8", Act::Kind::resume},
        {"NOTIME", "LOST IN RESTART", "RESUME \u25B8", Act::Kind::resume},
        {"NX", "NEXT \u00B7 ship it", "GO TO \u25B8", Act::Kind::watch},
        {"GO", "NEXT \u00B7 \u2014", "GO \u25B8", Act::Kind::hail},
        {"RD", "READY \u00B7 finished", "GO TO \u25B8", Act::Kind::watch},
        {"IDLE", "IDLE \u00B7 UNDECLARED", "NUDGE \u25B8", Act::Kind::hail},
        {"IDLE2", "IDLE \u00B7 UNDECLARED", "GO TO \u25B8", Act::Kind::watch},
    };
    ASSERT_EQ(pane.rows.size(), std::size(expected));
    for (size_t i = 0; i < pane.rows.size(); ++i) {
        EXPECT_EQ(pane.rows[i].name, expected[i].name) << i;
        EXPECT_EQ(pane.rows[i].detail, expected[i].detail) << i;
        EXPECT_EQ(pane.rows[i].action, expected[i].action) << i;
        EXPECT_EQ(pane.rows[i].act.kind, expected[i].kind) << i;
    }
    EXPECT_EQ(pane.rows[0].colour, BoardColours::amber);
    EXPECT_EQ(pane.rows[6].act.text, "go");
    EXPECT_EQ(pane.rows[6].act.agent, 7u);
    EXPECT_EQ(pane.rows[8].act.text, kNudge);
    EXPECT_EQ(pane.rows[3].act.session, "id-LOST");
    EXPECT_EQ(pane.title, "TRIAGE \u00B7 10");
    EXPECT_EQ(pane.right, "1 WORKING");

    const Pane calm = triage({agent("w", "busy")}, recoverable, 0, palette(), now);
    EXPECT_EQ(calm.title, "TRIAGE");
    EXPECT_TRUE(calm.rows.empty());
    EXPECT_FALSE(triage({}, {}, 0, palette(), now).right);
}

TEST(BoardPanes, BackgroundWorkRowsAndShellCount) {
    BridgeAgent watched = agent("held", "busy", true);
    watched.bg = BackgroundTask::Summary{{{1, BackgroundTask::Kind::work, "make"}, {2, BackgroundTask::Kind::work, "npm test"}}, {}, true};
    BridgeAgent listening = agent("free", "idle");
    listening.bg = BackgroundTask::Summary{{}, {{3, BackgroundTask::Kind::listen, "tollo watch #ops"}}, true};
    BridgeAgent empty = agent("empty", "idle", true);
    empty.bg = BackgroundTask::Summary{};
    BridgeAgent unwatched = agent("none", "idle");
    unwatched.bg = BackgroundTask::Summary{};
    const Pane pane = process({watched, listening, empty, unwatched}, palette());
    std::vector<std::string> details;
    for (const auto& r : pane.rows) details.push_back(r.detail);
    EXPECT_EQ(details, (std::vector<std::string>{"NO WATCHER \u00B7 2 WORKING", "\u2699 make", "\u2699 npm test",
                                                 "0 WORKING \u00B7 1 LISTENING", "\u25CC tollo watch #ops", "NO WATCHER"}));
    EXPECT_EQ(pane.rows[0].action, "RE-ARM \u25B8");
    EXPECT_EQ(pane.rows[0].act.text, kRearm);
    EXPECT_EQ(pane.rows[3].action, std::nullopt);
    EXPECT_EQ(pane.rows[3].act.kind, Act::Kind::watch);
    EXPECT_EQ(pane.rows[1].indent, 16);
    EXPECT_TRUE(pane.rows[1].mono);
    EXPECT_EQ(pane.rows[4].colour, palette().text.withAlpha(0.55));
    EXPECT_EQ(pane.right, "3 SHELLS");
    EXPECT_EQ(process({listening}, palette()).right, "1 SHELL");
    EXPECT_EQ(process({unwatched}, palette()).right, std::nullopt);
}

TEST(BoardPanes, FrictionRowsFromABrief) {
    TrovelBrief brief;
    brief.diagnosis = "INSUFFICIENT";
    brief.sessions = 1;
    brief.warnings = {{"FEW_SESSIONS", "x"}};
    brief.workingSet = {{"src/a.cpp", 87.4}};
    brief.workingSetTotal = 12;
    brief.slow = {{"make", 45000, 3}, {"ctest", 125000, 2}};
    brief.trapsTotal = 4;
    const Pane pane = metrics(brief, "API", true, palette());
    EXPECT_EQ(pane.title, "FRICTION \u00B7 API");
    EXPECT_EQ(pane.right, "SCANNING\u2026");
    std::vector<std::string> details;
    for (const auto& r : pane.rows) details.push_back(r.detail);
    EXPECT_EQ(details, (std::vector<std::string>{"NO VERDICT \u00B7 1 EDITING SESSION", "FEW SESSIONS",
                                                 "1 OF 12 FILES READ", " 87%  src/a.cpp", "2 WITH WAIT SIGNATURES",
                                                 "45S median \u00B7 \u00D73  make", "2M05S median \u00B7 \u00D72  ctest",
                                                 "4 FAILED \u2192 RETRY PAIRS"}));
    EXPECT_TRUE(pane.rows[0].heading);
    EXPECT_EQ(pane.rows[1].colour, BoardColours::amber);
    brief.sessions = 4;
    EXPECT_EQ(metrics(brief, "API", false, palette()).rows[0].detail, "NO VERDICT \u00B7 4 EDITING SESSIONS");
    EXPECT_EQ(metrics(brief, "API", false, palette()).right, "TROVEL");
}

TEST(BoardPanes, SessionRowsWithHomeFormAndLedger) {
    BridgeAgent a = agent("api", "idle");
    a.record.cwd = "/home/al/api";
    a.record.kind = "interactive";
    a.ctx = ContextGauge{150000, 200000, true};
    const auto find = [](const std::vector<BoardColours::Row>& rows, const std::string& name) -> std::optional<std::string> {
        for (const auto& r : rows)
            if (r.name == name) return r.value;
        return std::nullopt;
    };
    auto rows = sessionRows(a, std::nullopt, palette(), now, "/home/al");
    EXPECT_EQ(find(rows, "CWD"), "~/api");
    EXPECT_EQ(find(rows, "HOLDER"), "\u2014 (not held by Vorn)");
    EXPECT_EQ(find(rows, "CONTEXT"), "150K / 200K");
    EXPECT_EQ(find(rows, "FIRST SEEN"), std::nullopt);
    EXPECT_EQ(find(sessionRows(a, std::nullopt, palette(), now, "/home/a"), "CWD"), "/home/al/api");

    SessionLedger::Entry e = entry("API", std::nullopt);
    e.firstSeen = ledgerNow() - 3 * 3600;
    rows = sessionRows(a, e, palette(), now, "/home/al");
    EXPECT_EQ(find(rows, "FIRST SEEN"), "3H AGO");
    EXPECT_EQ(find(rows, "LOST"), std::nullopt);
    e.lostInRestart = ledgerNow() - 600;
    EXPECT_EQ(find(sessionRows(a, e, palette(), now, "/home/al"), "LOST"), "IN RESTART \u00B7 10M AGO \u00B7 RESUMED");
}

TEST(BoardPanes, ContextFillAndTexts) {
    BridgeAgent a = agent("a", "idle");
    EXPECT_EQ(fill(a), 0);
    EXPECT_EQ(contextText(a), "\u2014");
    EXPECT_EQ(contextRingValue(nullptr), "\u2014");
    a.ctx = ContextGauge{150000, 200000, false};
    EXPECT_DOUBLE_EQ(fill(a), 0.75);
    EXPECT_EQ(contextText(a), "150K \u00B7 75%");
    EXPECT_EQ(contextRingValue(&a), "150K?");
    a.ctx = ContextGauge{5000, 0, true};
    EXPECT_EQ(fill(a), 0);
    EXPECT_EQ(contextText(a), "5K \u00B7 0%");
    a.rssMB = 3000;
    EXPECT_EQ(memoryRingValue(&a), "3000 MB");
    BridgeAgent b = agent("b", "idle");
    b.rssMB = 72;
    EXPECT_EQ(fleetGigabytes({a, b}), "3.0");
}

TEST(BoardPanes, FleetPillsEnableRulesAndNarrowCaptions) {
    const auto calm = fleetPills({}, false, 0, 0, 400, palette(), false);
    std::vector<std::string> captions;
    std::vector<bool> enabled;
    for (const auto& p : calm) {
        captions.push_back(p.caption);
        enabled.push_back(p.enabled);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"RESUME ALL \u00B7 0", "MOVE IDLE TO VORN", "MODE \u25B8", "MODEL \u25B8",
                                                  "END IDLE \u00B7 0\u2026", "DISMISS OLDER \u00B7 0"}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false, false, false}));

    const std::vector<BridgeAgent> two{agent("a", "idle"), declared("b", AgentDeclaration::State::done, {}, {}, false),
                                       agent("c", "busy")};
    const auto narrow = fleetPills(two, true, 3, 1, 340, palette(), true);
    EXPECT_EQ(narrow[1].caption, "MOVE IDLE");
    EXPECT_EQ(narrow[4].caption, "END \u00B7 2\u2026");
    EXPECT_EQ(narrow[5].caption, "DISMISS \u00B7 2");
    EXPECT_EQ(narrow[5].colour, palette().alert);
    for (const auto& p : narrow) EXPECT_TRUE(p.enabled) << p.caption;
    EXPECT_EQ(idleAgents(two), (std::vector<size_t>{0, 1}));
}

}  // namespace
}  // namespace vorn
