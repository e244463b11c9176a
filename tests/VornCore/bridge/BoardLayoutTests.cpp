// The board's geometry: columns and floors of a size, the compact rule, pads, roster, recover rows,
// banner and feed, and where each width threshold of the right column falls.
#include <gtest/gtest.h>

#include "VornCore/bridge/BoardGeometry.h"

namespace vorn {
namespace {

using namespace BoardGeometry;

TEST(BoardLayout, FramesOfTwoSizes) {
    const Frame big = Frame::of(1400, 820);
    EXPECT_DOUBLE_EQ(big.Lw, 504);
    EXPECT_DOUBLE_EQ(big.P, 356);
    EXPECT_DOUBLE_EQ(big.colW, 173);
    EXPECT_DOUBLE_EQ(big.floor, 752);
    EXPECT_DOUBLE_EQ(big.X0, 618);
    EXPECT_DOUBLE_EQ(big.C, 764);
    EXPECT_FALSE(big.compact());
    EXPECT_EQ(rosterColumns(big).size(), 6u);
    EXPECT_TRUE(feed(big, 300, 0).stamps);

    const Frame mid = Frame::of(900, 600);
    EXPECT_DOUBLE_EQ(mid.Lw, 360);
    EXPECT_DOUBLE_EQ(mid.P, 212);
    EXPECT_DOUBLE_EQ(mid.floor, 532);
    EXPECT_FALSE(mid.compact());
    EXPECT_TRUE(Frame::of(900, 560).compact());

    EXPECT_FALSE(Frame::of(400, 820).drawable());
    EXPECT_FALSE(Frame::of(1400, 300).drawable());
    EXPECT_TRUE(Frame::of(401, 301).drawable());
}

TEST(BoardLayout, RightColumnThresholds) {
    // C = W − (max(0.36 W, 360) + 114) − 18: W − 492 up to W = 1000, 0.64 W − 132 beyond.
    const auto widthFor = [](double C) { return C + 492 <= 1000 ? C + 492 : (C + 132) / 0.64; };
    struct Case {
        double C;
        size_t columns;
        bool recoverWide, bannerLabel, stamps, answer, singleBar;
    };
    const Case cases[] = {
        {520, 6, true, true, true, true, false},  {519, 3, true, true, true, true, false},
        {420, 3, true, true, true, true, false},  {419, 3, false, false, true, true, false},
        {380, 3, false, false, true, true, false}, {379, 3, false, false, false, true, false},
        {300, 3, false, false, false, true, false}, {299, 3, false, false, false, false, false},
        {280, 3, false, false, false, false, false}, {279, 3, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        const Frame f = Frame::of(widthFor(c.C), 820);
        ASSERT_NEAR(f.C, c.C, 1e-9);
        EXPECT_EQ(rosterColumns(f).size(), c.columns) << c.C;
        EXPECT_EQ(recoverRows(f, 300).wide, c.recoverWide) << c.C;
        EXPECT_EQ(banner(f).label, c.bannerLabel) << c.C;
        EXPECT_EQ(feed(f, 300, 0).stamps, c.stamps) << c.C;
        EXPECT_EQ(banner(f).answer, c.answer) << c.C;
        EXPECT_EQ(rosterBarSingle(f), c.singleBar) << c.C;
    }
    EXPECT_EQ(fleetCaption(Frame::of(419 + 492, 820), "1.5"), "FLEET 1.5 GB");
    EXPECT_EQ(fleetCaption(Frame::of(420 + 492, 820), "1.5"), "FLEET MEMORY 1.5 GB");
}

TEST(BoardLayout, RosterColumnsSpanTheRightColumn) {
    const Frame f = Frame::of(1400, 820);
    const auto cols = rosterColumns(f);
    EXPECT_EQ(cols[0].caption, "AGENT");
    EXPECT_DOUBLE_EQ(cols[0].x, 618);
    EXPECT_DOUBLE_EQ(cols[0].width, 764 * 0.18 - 6);
    EXPECT_EQ(cols[5].caption, "UP");
    EXPECT_NEAR(cols[5].x, 618 + 764 * 0.87, 1e-9);
    const auto narrow = rosterColumns(Frame::of(900, 820));
    EXPECT_EQ(narrow[1].caption, "STATUS");
    EXPECT_NEAR(narrow[2].x, Frame::of(900, 820).X0 + Frame::of(900, 820).C * 0.76, 1e-9);
}

TEST(BoardLayout, ControlsAndTheirCompactForms) {
    const Frame compact = Frame::of(900, 560), wide = Frame::of(1400, 820);
    struct Case {
        const Frame* f;
        bool open, recoverable;
        const char* text;
        double width;
        bool beside;
    };
    const Case cases[] = {
        {&compact, true, false, "HIDE DERODADODE", compact.P, false},
        {&compact, true, true, "HIDE STREAM", compact.colW, true},
        {&compact, false, true, "DERODADODE", compact.colW, true},
        {&compact, false, false, "LAUNCH DERODADODE", compact.P, false},
        {&wide, true, true, "HIDE DERODADODE", wide.P, false},
        {&wide, false, true, "LAUNCH DERODADODE", wide.P, false},
    };
    for (const auto& c : cases) {
        const auto l = linkControl(*c.f, c.open, c.recoverable);
        EXPECT_EQ(l.text, c.text);
        EXPECT_DOUBLE_EQ(l.width, c.width) << c.text;
        EXPECT_EQ(l.recoverBeside, c.beside) << c.text;
    }
    EXPECT_EQ(recoverPillText(true, 0, 3), "RECOVER \u00B7 3");
    EXPECT_EQ(recoverPillText(true, 1, 3), "RECOVER \u00B7 1");
    EXPECT_EQ(recoverPillText(false, 1, 3), "RECOVER \u00B7 1 LOST IN RESTART");
    EXPECT_EQ(recoverPillText(false, 0, 3), "RECOVER \u00B7 3");
}

TEST(BoardLayout, PadsRosterRecoverAndFeed) {
    const Frame f = Frame::of(1400, 820);
    // (752 − 102 − 34 − 104) ÷ 34 = 15 rows at most; 7 agents need 4.
    EXPECT_EQ(pads(f, 7, false).needed, 4);
    EXPECT_EQ(pads(f, 7, false).maxRows, 15);
    EXPECT_EQ(pads(f, 7, true).reserve, 68);
    EXPECT_EQ(pads(f, 0, false).shown, 1);
    EXPECT_EQ(pads(Frame::of(900, 560), 7, true).reserve, 34);
    const Rect third = padRect(f, 3, 1);  // row 1, column 1, one row scrolled
    EXPECT_EQ(third, (Rect{30 + 183, 102, 173, 26}));

    EXPECT_DOUBLE_EQ(roster(f, 3, false).bottom, 22 * 3 + 152);
    EXPECT_EQ(roster(f, 3, false).shown, 3);
    EXPECT_DOUBLE_EQ(roster(f, 40, true).bottom, 752 - 124 - 48);
    EXPECT_EQ(roster(f, 0, false).shown, 1);

    const auto rr = recoverRows(f, 300);
    EXPECT_DOUBLE_EQ(rr.ry, 326);
    EXPECT_EQ(rr.n, 3);
    EXPECT_EQ(recoverRows(f, 600).n, 1);  // (752 − 626 − 131) < 0 still gives one row
    EXPECT_EQ(recoverBarText(f, 3, 0), "RECOVERABLE \u00B7 3 \u00B7 LOST WITHOUT /EXIT");
    EXPECT_EQ(recoverBarText(f, 3, 1), "LOST IN RESTART \u00B7 1 (+2 OLDER)");
    EXPECT_EQ(recoverBarText(f, 1, 1), "LOST IN RESTART \u00B7 1");
    EXPECT_EQ(recoverBarText(Frame::of(900, 820), 3, 1), "LOST IN RESTART \u00B7 1");

    EXPECT_EQ(hailReserve(true, false), 34);
    EXPECT_EQ(hailReserve(true, true), 0);
    EXPECT_EQ(hailReserve(false, false), 0);
    const auto withHail = feed(f, 400, 34), without = feed(f, 400, 0);
    EXPECT_DOUBLE_EQ(withHail.bottom, 792 - 10 - 34 - 8);
    EXPECT_DOUBLE_EQ(without.bottom, 752);
    EXPECT_EQ(without.lines, (752 - 434) / 17);
    EXPECT_EQ(feed(f, 760, 0).lines, 0);

    Rect scanner;
    ASSERT_TRUE(scannerFits(f, 400, &scanner));
    EXPECT_EQ(scanner, (Rect{30, 410, 356, std::min(792 - 26 - 400 - 14.0, 0.6 * 356)}));
    EXPECT_FALSE(scannerFits(f, 680, nullptr));
}

}  // namespace
}  // namespace vorn
