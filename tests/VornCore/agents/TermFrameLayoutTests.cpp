// The terminal frame's geometry and colours, and the gauge texts of the terminal tile.
#include <gtest/gtest.h>

#include "VornCore/agents/TermFrameLayout.h"
#include "VornCore/agents/TermGauges.h"

namespace vorn::test {
namespace {

namespace L = TermFrameLayout;

// The blocks run left to right with 3-point gaps: crew, state, command, memory, context. The
// command gets what is left after the others have reserved their widths, so it is the first to
// reach zero. At 300 the state block starts at 66 + 3 = 69 and the command at 69 + 104 + 3 = 176.
TEST(TermFrameView, BarBlocksShrinkTheCommandFirst) {
    const L::Bar narrow = L::bar(300);
    EXPECT_DOUBLE_EQ(narrow.crewWidth, 66);
    EXPECT_DOUBLE_EQ(narrow.stateX, 69);
    EXPECT_DOUBLE_EQ(narrow.commandX, 176);
    EXPECT_DOUBLE_EQ(narrow.commandWidth, 0) << "max(300 - 176 - 104 - 60 - 6, 0)";
    // A command of zero width still keeps its gap: memory starts at 176 + 0 + 3 = 179 and context
    // at 179 + 104 + 3 = 286, which leaves 300 - 286 = 14 points, less than the 60 reserved for
    // it.
    EXPECT_DOUBLE_EQ(narrow.memoryX, 179);
    EXPECT_DOUBLE_EQ(narrow.contextX, 286);
    EXPECT_DOUBLE_EQ(narrow.contextWidth, 14);

    const L::Bar wide = L::bar(1200);
    EXPECT_DOUBLE_EQ(wide.crewWidth, 170) << "the crew block stops at 170";
    // 280 is commandX here, 170 + 3 + 104 + 3, and the second 170 is the context block's reserve,
    // so the command is 640 wide.
    EXPECT_DOUBLE_EQ(wide.commandWidth, 1200 - 280 - 104 - 170 - 6);
    EXPECT_DOUBLE_EQ(wide.contextX + wide.contextWidth, 1200) << "the context block reaches the right edge";
    EXPECT_DOUBLE_EQ(wide.track.x, wide.contextX + 0.55 * wide.contextWidth);
    EXPECT_DOUBLE_EQ(L::gaugeFill(wide, 2.0).w, wide.track.w) << "a fill is at most full";

    const L::Bar none = L::bar(100);
    EXPECT_DOUBLE_EQ(none.contextWidth, 0) << "the context block shrinks to nothing";
}

TEST(TermFrameView, GaugeTintsAndStateColours) {
    EXPECT_EQ(L::gaugeTint(0.9), L::GaugeTint::alert);
    EXPECT_EQ(L::gaugeTint(0.7), L::GaugeTint::amber);
    EXPECT_EQ(L::gaugeTint(0.5), L::GaugeTint::ink);
    // The bound itself still belongs to amber, so a change from > to >= fails here.
    EXPECT_EQ(L::gaugeTint(0.85), L::GaugeTint::amber) << "alert only above 0.85";

    const Palette& p = Palette::all().front();
    EXPECT_EQ(L::stateColour(p, "working"), p.primary);
    EXPECT_EQ(L::stateColour(p, "waiting"), SRGBColour::bytes(255, 176, 0));
    EXPECT_EQ(L::stateColour(p, "exited"), p.alert);
    EXPECT_EQ(L::stateColour(p, "shell"), SRGBColour::bytes(139, 147, 168).blended(0.3, p.primary));
    // Idle and unknown words share the faint text colour, so a state without a rule of its own
    // still gets drawn.
    EXPECT_EQ(L::stateColour(p, "idle"), p.text.withAlpha(0.22));
    EXPECT_EQ(L::stateColour(p, "Working"), p.text.withAlpha(0.22)) << "words compare exactly";
    // The ends of the tone range reach pure white and pure black whatever the base colour.
    EXPECT_EQ(L::tone(SRGBColour::bytes(100, 100, 100), 1.0), SRGBColour::white());
    EXPECT_EQ(L::tone(SRGBColour::bytes(100, 100, 100), -1.0), SRGBColour::black());
}

TEST(TermFrameView, StateColumnAndHistory) {
    // A 100-point frame: cells at 53, 68 (80 ≤ 94), and 83 would end at 95 > 94.
    EXPECT_EQ(L::columnCells(48, 100), (std::vector<double>{53, 68}));
    EXPECT_TRUE(L::columnCells(48, 60).empty());

    std::vector<std::string> history;
    for (int i = 0; i < 201; ++i) L::push(history, "w" + std::to_string(i));
    ASSERT_EQ(history.size(), 200u);
    EXPECT_EQ(history.front(), "w200") << "the newest first";
    EXPECT_EQ(history.back(), "w1") << "the 201st push drops the oldest";
}

TEST(TermFrameView, LightFormInfoAndCap) {
    // The context text loses its CTX prefix here but keeps the question mark.
    EXPECT_EQ(L::lightInfo("RAM 512 MB", "CTX 45K?"), "RAM 512 MB  \u00B7  45K?");
    const Rect cap = L::capRect(400);
    EXPECT_EQ(cap, (Rect{364, 7, 26, 16}));
    // The cap's right edge is 364 + 26 = 390, so 393 hits and 395 misses.
    EXPECT_TRUE(L::capHit(cap, Point{cap.maxX() + 3, cap.midY()})) << "3 points outside still hits";
    EXPECT_FALSE(L::capHit(cap, Point{cap.maxX() + 5, cap.midY()}));
}

TEST(TermGauges, Texts) {
    // The argument is in bytes and the result is cut, not rounded: 1572864 is exactly 1.5 MB and
    // reads as 1.
    EXPECT_EQ(TermGauges::ramText(1572864), "RAM 1 MB");
    EXPECT_EQ(TermGauges::ramText(0), "RAM 0 MB");
    EXPECT_EQ(TermGauges::ctxText(ContextGauge{45000, 200000, false}), "CTX 45K?");
    EXPECT_EQ(TermGauges::ctxText(ContextGauge{1240000, 1000000, true}), "CTX 1.2M");
    EXPECT_DOUBLE_EQ(TermGauges::ctxFraction(ContextGauge{1240000, 1000000, true}), 1.0);
    EXPECT_DOUBLE_EQ(TermGauges::ctxFraction(ContextGauge{50000, 200000, false}), 0.25);
    // A window of zero gives an empty gauge instead of a division by zero.
    EXPECT_DOUBLE_EQ(TermGauges::ctxFraction(ContextGauge{50000, 0, false}), 0.0);
    // The stamp must differ when either number changes, even for the same path.
    EXPECT_NE(TermGauges::stamp("/a", 10, 5), TermGauges::stamp("/a", 11, 5));
    EXPECT_NE(TermGauges::stamp("/a", 10, 5), TermGauges::stamp("/a", 10, 6));
    // Both slashes and dots of the working folder become dashes in the project folder's name.
    EXPECT_EQ(TermGauges::transcriptPath("/h", "/Users/me/my.app", "abc"), "/h/.claude/projects/-Users-me-my-app/abc.jsonl");
}

}  // namespace
}  // namespace vorn::test
