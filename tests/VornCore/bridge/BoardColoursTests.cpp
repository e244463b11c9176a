// The board's colours, fleet tones, ages and session-pane rows.
#include <gtest/gtest.h>

#include "VornCore/bridge/BoardColours.h"

namespace vorn {
namespace {

using namespace BoardColours;

const Date kNow = Date(std::chrono::seconds(1'765'790'000));

Palette twoAccents() {
    Palette p;
    p.name = "test";
    p.primary = SRGBColour::bytes(10, 20, 200);
    p.text = SRGBColour::bytes(240, 240, 240);
    p.band = SRGBColour::bytes(1, 2, 3);
    p.alert = SRGBColour::bytes(200, 0, 0);
    p.accents = {SRGBColour::bytes(100, 0, 0), SRGBColour::bytes(0, 100, 0)};
    return p;
}

BridgeAgent withStatus(const std::string& status) {
    BridgeAgent a;
    a.record.status = status;
    return a;
}

TEST(BoardColours, StateWordsAndPads) {
    const Palette p = twoAccents();
    struct Case {
        const char* state;
        SRGBColour colour;
    };
    const Case cases[] = {
        {"WORKING", p.primary},
        {"IDLE", slate.blended(0.45, amber)},
        {"READY", green},
        {"HANDED OFF", p.accents[1]},
        {"NEXT", p.primary.blended(0.35, SRGBColour::white())},
        {"DONE", slate},
        {"BG TASK", slate.blended(0.30, p.primary)},
        {"BLOCKED", amber},
        {"COMPACTING", amber},
    };
    for (const auto& c : cases) EXPECT_EQ(stateColour(c.state, p), c.colour) << c.state;

    const BridgeAgent idle = withStatus("idle");
    for (size_t i : {0, 4, 8}) EXPECT_EQ(padColour(i, idle, p, false), p.accents[1]) << i;
    for (size_t i : {1, 5}) EXPECT_EQ(padColour(i, idle, p, false), p.accents[0]) << i;
    for (size_t i : {2, 6}) EXPECT_EQ(padColour(i, idle, p, false), p.accents[1]) << i;  // accent 3 of 2
    EXPECT_EQ(padColour(3, idle, p, false), p.band);
    EXPECT_EQ(padColour(7, idle, p, true), p.alert);
    EXPECT_EQ(padColour(3, withStatus("waiting"), p, true), amber);
    EXPECT_EQ(padColour(0, withStatus("waiting"), p, false), amber);
}

TEST(BoardColours, FleetTonesFollowTheCounts) {
    const Palette p = twoAccents();
    const SRGBColour base = SRGBColour::bytes(50, 60, 70);
    std::vector<BridgeAgent> fleetOf{withStatus("waiting"), withStatus("busy"), withStatus("busy"), withStatus("busy"),
                                     withStatus("shell")};
    Counts c = counts(fleetOf);
    EXPECT_EQ(c.working, 3u);
    EXPECT_EQ(c.background, 1u);
    EXPECT_EQ(c.blocked, std::vector<size_t>{0});
    EXPECT_EQ(fleet(base, c, p), (Tone{amber, Tone::Breathe{amber.blended(0.45, SRGBColour::black()), 1.4}}));
    fleetOf.erase(fleetOf.begin());
    EXPECT_EQ(fleet(base, counts(fleetOf), p), (Tone{p.primary, Tone::Breathe{p.primary.blended(0.45, base), 3.2}}));
    EXPECT_EQ(fleet(base, counts({withStatus("idle"), withStatus("shell")}), p), (Tone{base, std::nullopt}));
}

TEST(BoardColours, Ages) {
    using std::chrono::minutes;
    using std::chrono::seconds;
    const std::pair<Date, const char*> cases[] = {
        {kNow - seconds(90), "1M AGO"},          {kNow + minutes(5), "1M AGO"},
        {kNow - minutes(2), "2M AGO"},           {kNow - minutes(59) - seconds(59), "59M AGO"},
        {kNow - minutes(60), "1H AGO"},          {kNow - minutes(47 * 60 + 59), "47H AGO"},
        {kNow - minutes(48 * 60), "2D AGO"},     {kNow - minutes(71 * 60), "2D AGO"},
    };
    for (auto [at, text] : cases) EXPECT_EQ(ago(at, kNow), text) << text;
}

TEST(BoardColours, DeclarationAndBackgroundRows) {
    const Palette p = twoAccents();
    EXPECT_TRUE(declaredRows(std::nullopt, p, kNow).empty());
    AgentDeclaration d("s", 1, AgentDeclaration::State::done, "all green", std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, kNow - std::chrono::minutes(17));
    EXPECT_EQ(declaredRows(d, p, kNow),
              (std::vector<Row>{{"DECLARED", "DONE \u00B7 17M AGO", p.text}, {"SUMMARY", "all green", p.text}}));
    d.next = "n";
    d.evidence = "ci";
    d.looked = "backlog";
    auto rows = declaredRows(d, p, kNow);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], (Row{"EVIDENCE", "ci", p.text.withAlpha(0.7)}));
    EXPECT_EQ(rows[4].name, "LOOKED");

    EXPECT_TRUE(backgroundRows(std::nullopt, p).empty());
    EXPECT_TRUE(backgroundRows(BackgroundTask::Summary{}, p).empty());
    BackgroundTask::Summary s;
    for (int i = 0; i < 6; ++i) s.work.push_back({i, BackgroundTask::Kind::work, "w" + std::to_string(i)});
    for (int i = 0; i < 5; ++i) s.listen.push_back({i, BackgroundTask::Kind::listen, "l" + std::to_string(i)});
    auto bg = backgroundRows(s, p);
    ASSERT_EQ(bg.size(), 1u + 4u + 3u);
    EXPECT_EQ(bg[0], (Row{"BACKGROUND", "6 WORKING \u00B7 5 LISTENING", p.text}));
    EXPECT_EQ(bg[4], (Row{"\u2699 WORK", "w3", p.text}));
    EXPECT_EQ(bg[5], (Row{"\u25CC LISTEN", "l0", p.text.withAlpha(0.55)}));
}

TEST(BoardColours, DataPaneSortsByContextFill) {
    auto gauge = [](std::optional<ContextGauge> g) {
        BridgeAgent a;
        a.ctx = g;
        return a;
    };
    std::vector<BridgeAgent> agents{gauge(std::nullopt),                     gauge(ContextGauge{300000, 200000, true}),
                                    gauge(ContextGauge{50000, 200000, true}), gauge(ContextGauge{200000, 200000, true}),
                                    gauge(ContextGauge{10, 0, true}),         gauge(ContextGauge{0, 200000, true})};
    EXPECT_EQ(dataPaneOrder(agents), (std::vector<size_t>{1, 3, 2, 0, 4, 5}));
}

}  // namespace
}  // namespace vorn
