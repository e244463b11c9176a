/*
 * Pins pure layout arithmetic for two skins by comparing computed points, rectangles and path
 * steps with values worked out by hand. Inputs are sizes the caller has already measured, or a
 * measuring function passed in, so no font or window is needed and the numbers are the same on
 * every machine. A header input struct is filled once and then changed in place, so later checks
 * in a test depend on what earlier lines left in it. Most comparisons are exact; tolerant ones are
 * used where fractions enter. Text fitting, colour mapping and the sample kit's row layout are
 * checked in the same way.
 */
#include <gtest/gtest.h>

#include "VornCore/theme/DASHGeometry.h"
#include "VornCore/theme/DASHStyle.h"
#include "VornCore/theme/DOVARGeometry.h"
#include "VornCore/theme/KitSampleLayout.h"
#include "VornCore/theme/LabelFit.h"

namespace vorn {
namespace {

// A measure of 10 points per byte keeps the arithmetic visible.
double tenPerByte(const std::string& s) { return 10.0 * static_cast<double>(s.size()); }

// Title, info text and track share the centre line y = 15: (30 − 20) / 2 = 5 for the title, 8 for
// the info text, and 7 for the 16-point track. The info text ends 44 points from the right edge,
// so x = 640 − 44 − 60 = 536, and the track stops 8 points before it.
TEST(DOVARGeometryTest, HeaderTrackAndGauge) {
    // W 640, title 100 × 20, info 60 × 14.
    DOVARGeometry::HeaderInput in{640, 100, 20, 60, 14, std::nullopt};
    auto h = DOVARGeometry::header(in);
    EXPECT_EQ(h.titleOrigin, (Point{44, 5}));
    EXPECT_EQ(h.infoOrigin, (Point{536, 8}));
    EXPECT_EQ(h.track, (Rect{152, 7, 376, 16}));  // A = 44 + 100 + 8, E = 640 − 52 − 60
    EXPECT_FALSE(h.gaugeFill);
    EXPECT_DOUBLE_EQ(DOVARGeometry::titleRoom(640, 60), 460);

    // With no info text the 8-point gap stays, so the end is 640 − 52 = 588 and the track grows
    // from 376 to 436.
    in.infoWidth = 0;  // empty info: the track ends at W − 52
    EXPECT_DOUBLE_EQ(DOVARGeometry::header(in).track.w, 588 - 152);

    // The start is 44 + 900 + 8 = 952, past the end at 588. The width clamps to 0 instead of going
    // negative, while x keeps the computed start.
    in.titleWidth = 900;  // A beyond E
    EXPECT_EQ(DOVARGeometry::header(in).track, (Rect{952, 7, 0, 16}));

    struct Case {
        double gauge;
        std::optional<double> fill;
        DOVARGeometry::GaugeTone tone;
    };
    // Both widths must be restored here, since the collapsed track above would make each fill 0.
    // The track is 376 again, and a fill is that width times the gauge: 0.85 × 376 = 319.6. Zero
    // and negative gauges give no fill at all, not an empty one, and 1.5 is clamped to the full
    // 376.
    in.titleWidth = 100;
    in.infoWidth = 60;
    for (const auto& c : std::vector<Case>{{0, std::nullopt, DOVARGeometry::GaugeTone::cap},
                                           {-1, std::nullopt, DOVARGeometry::GaugeTone::cap},
                                           {0.5, 188, DOVARGeometry::GaugeTone::cap},
                                           {0.6, 225.6, DOVARGeometry::GaugeTone::cap},
                                           {0.85, 319.6, DOVARGeometry::GaugeTone::amber},
                                           {0.9, 338.4, DOVARGeometry::GaugeTone::alert},
                                           {1.5, 376, DOVARGeometry::GaugeTone::alert}}) {
        in.gauge = c.gauge;
        auto g = DOVARGeometry::header(in);
        // Stops the test before the fill is dereferenced below if its presence is not as expected.
        ASSERT_EQ(g.gaugeFill.has_value(), c.fill.has_value()) << c.gauge;
        if (!c.fill) continue;
        EXPECT_NEAR(g.gaugeFill->w, *c.fill, 1e-9) << c.gauge;
        EXPECT_EQ(g.gaugeFill->x, 152);
        EXPECT_EQ(g.gaugeTone, c.tone) << c.gauge;
    }
}

// Caps and elbows are compared step by step because the order of the steps defines the outline.
// The right cap mirrors the left one across the width: x = 18 becomes 640 − 18 = 622, and the arc
// turns the other way.
TEST(DOVARGeometryTest, CapsAndElbows) {
    auto left = DOVARGeometry::leftCap();
    ASSERT_EQ(left.steps.size(), 5u);
    EXPECT_EQ(left.steps[2].kind, SkinPathStep::Kind::arc);
    EXPECT_EQ(left.steps[2].to, (Point{18, 15}));
    EXPECT_TRUE(left.steps[2].clockwise);
    auto right = DOVARGeometry::rightCap(640);
    EXPECT_EQ(right.steps[0].to, (Point{604, 7}));
    EXPECT_EQ(right.steps[2].to, (Point{622, 15}));
    EXPECT_FALSE(right.steps[2].clockwise);

    // The outer corner has radius 36 and the inner one 18, measured from the bar's lower edge and
    // the column's right edge: 84 + 18 = 102 and 14 + 18 = 32. Both curves take the square corner
    // they replace as control point, which is what steps 2 and 6 check.
    auto head = DOVARGeometry::elbowPath(0, 0, 84, 240, 14, 60);
    std::vector<Point> ends;
    for (const auto& s : head.steps)
        if (s.kind != SkinPathStep::Kind::close) ends.push_back(s.to);
    EXPECT_EQ(ends, (std::vector<Point>{{0, 60}, {0, 36}, {36, 0}, {240, 0}, {240, 14}, {102, 14}, {84, 32}, {84, 60}}));
    EXPECT_EQ(head.steps[2].control, (Point{0, 0}));
    EXPECT_EQ(head.steps[6].control, (Point{84, 14}));

    // The foot is the head turned upside down. Its bottom is 260 + 48 = 308 and the bar's top 308
    // − 14 = 294, so the curves start at 308 − 36 = 272 and 294 − 18 = 276.
    auto foot = DOVARGeometry::elbowBottomPath(0, 260, 84, 240, 14, 48);
    ends.clear();
    for (const auto& s : foot.steps)
        if (s.kind != SkinPathStep::Kind::close) ends.push_back(s.to);
    EXPECT_EQ(ends, (std::vector<Point>{{0, 260}, {0, 272}, {36, 308}, {240, 308}, {240, 294}, {102, 294}, {84, 276}, {84, 260}}));
}

// The body radius is half the shorter side, so a 90 × 22 pill gets 11 and a 10 × 40 one gets 5.
// The ring lies 3 points outside the body on each side, and its radius grows by the same 3 to stay
// concentric. A negative width would give a radius of −2, which is clamped to 0.
TEST(DOVARGeometryTest, PillsClampTheirCorners) {
    auto p = DOVARGeometry::pill({120, 90, 90, 22});
    EXPECT_EQ(p.bodyRadius, 11);
    EXPECT_EQ(p.ring, (Rect{117, 87, 96, 28}));
    EXPECT_EQ(p.ringRadius, 14);
    EXPECT_EQ(p.label, (Rect{130, 92, 68, 18}));
    auto narrow = DOVARGeometry::pill({0, 0, 10, 40});  // taller than wide
    EXPECT_EQ(narrow.bodyRadius, 5);
    EXPECT_EQ(narrow.ringRadius, 8);
    EXPECT_EQ(DOVARGeometry::pill({0, 0, -4, 10}).bodyRadius, 0);

    // The legend sits at the bottom of its block: 64 + 60 − 4 − 16 = 104. The flag moves it 2
    // points to the right without changing its width.
    EXPECT_EQ(DOVARGeometry::legendFrame({0, 64, 84, 60}, false), (Rect{4, 104, 74, 16}));
    EXPECT_EQ(DOVARGeometry::legendFrame({0, 64, 84, 60}, true), (Rect{6, 104, 74, 16}));
}

// The measure gives half the size per byte, so "BRIDGE" needs 51 points at size 17. The title is
// put in upper case first, then shrunk towards the floor of 12, and only cut when the floor is
// still too wide: twelve characters need 72 points there. Negative room yields an empty text at
// the starting size, without shrinking.
TEST(DOVARGeometryTest, FittedTitleShrinksThenCuts) {
    auto measure = [](const std::string& s, double size) { return static_cast<double>(s.size()) * size / 2; };
    auto fits = DOVARGeometry::fitTitle("bridge", 100, 17, 12, measure);
    EXPECT_EQ(fits, (TitleFit::Result{"BRIDGE", 17}));
    auto shrunk = DOVARGeometry::fitTitle("bridge", 40, 17, 12, measure);  // 6 × 13 / 2 = 39
    EXPECT_EQ(shrunk, (TitleFit::Result{"BRIDGE", 13}));
    auto cut = DOVARGeometry::fitTitle("bridge board", 40, 17, 12, measure);
    EXPECT_EQ(cut.size, 12);
    EXPECT_TRUE(cut.elided());
    EXPECT_EQ(DOVARGeometry::fitTitle("x", -5, 17, 12, measure), (TitleFit::Result{"", 17}));
}

// Text that measures exactly the room is left whole, so the limits are inclusive. Both functions
// keep at least one character however small the room is: "W…" measures 40 points and is still
// returned for a room of 5. Callers therefore can't rely on the result fitting.
TEST(LabelFitTest, EllipsisAndTrim) {
    EXPECT_EQ(LabelFit::ellipsis("PILL", 40, tenPerByte), "PILL");
    // "…" is three bytes: 30 points. "PI…" = 50.
    EXPECT_EQ(LabelFit::ellipsis("PILLS", 50, tenPerByte), "PILLS");
    EXPECT_EQ(LabelFit::ellipsis("PILLSS", 50, tenPerByte), "PI\u2026");
    EXPECT_EQ(LabelFit::ellipsis("W", 5, tenPerByte), "W\u2026");
    EXPECT_EQ(LabelFit::ellipsis("WIDE", 1, tenPerByte), "W\u2026");
    EXPECT_EQ(LabelFit::trim("PILLS", 30, tenPerByte), "PIL");
    EXPECT_EQ(LabelFit::trim("PILLS", 0, tenPerByte), "P");
    // Whole characters: an accented letter made of two code points is kept or dropped whole.
    EXPECT_EQ(LabelFit::trim("AE\u0301B", 40, tenPerByte), "AE\u0301");
}

// The right edge is 640 − 10 = 630. The info box adds 6 points of padding on both sides of the
// text, 40 + 12 = 52, and ends 8 points before that edge. The track runs from 14 + 80 + 12 = 106
// to 8 points before the box, 562, which makes 456.
TEST(DASHGeometryTest, HeaderWithInfoAndCap) {
    DASHGeometry::HeaderInput in;
    in.width = 640;
    in.titleWidth = 80;
    in.titleHeight = 12;
    in.litWidth = 40;
    in.litHeight = 10;
    auto h = DASHGeometry::header(in);
    EXPECT_EQ(h.titleOrigin, (Point{14, 8}));
    ASSERT_TRUE(h.infoBox);
    EXPECT_EQ(*h.infoBox, (Rect{570, 6, 52, 16}));  // X = 630 − 8, U = 52
    EXPECT_EQ(*h.infoOrigin, (Point{576, 9}));
    EXPECT_EQ(h.track, (Rect{106, 25, 456, 2}));
    EXPECT_FALSE(h.capWellFill);
    EXPECT_DOUBLE_EQ(DASHGeometry::titleRoom(DASHGeometry::rightEdge(640, std::nullopt), 40), 640 - 10 - 46 - 60);

    // The cap takes over the right edge, so the track now ends 8 points before x = 604. Resetting
    // the info width removes the box entirely, which differs from a width of 0. A gauge of 2 is
    // clamped to the full track. The well is inset 3 points sideways and 2 vertically, and its
    // stroke half a point more.
    in.trailingCap = Rect{604, 7, 26, 16};
    in.litWidth.reset();
    in.gauge = 2;
    h = DASHGeometry::header(in);
    EXPECT_FALSE(h.infoBox);
    EXPECT_EQ(h.track, (Rect{106, 25, 490, 2}));  // X = 604 − 8
    EXPECT_EQ(h.gaugeFill, (Rect{106, 25, 490, 2}));
    EXPECT_EQ(h.capWellFill, (Rect{607, 9, 20, 12}));
    EXPECT_EQ(h.capWellStroke, (Rect{607.5, 9.5, 19, 11}));
    EXPECT_EQ(DASHGeometry::titleRoom(604, std::nullopt), 558);

    // An info text that reduces to nothing still draws a 12-point box and costs the title 20.
    in.litWidth = 0;
    EXPECT_EQ(DASHGeometry::header(in).infoBox->w, 12);
    EXPECT_EQ(DASHGeometry::titleRoom(604, 0.0), 538);

    // One sample per tone, so the exact thresholds between 0.3, 0.7 and 0.9 are not fixed by this
    // test.
    EXPECT_EQ(DASHGeometry::gaugeTone(0.9), DASHGeometry::GaugeTone::hot);
    EXPECT_EQ(DASHGeometry::gaugeTone(0.7), DASHGeometry::GaugeTone::amber);
    EXPECT_EQ(DASHGeometry::gaugeTone(0.3), DASHGeometry::GaugeTone::red);
}

// The radius stays at 6 for the 22-point pill, drops to 4 at height 12, and is half the width for
// a pill only 4 points wide. The label is inset 6 points sideways and 4 vertically.
TEST(DASHGeometryTest, PillsElbowsLegendsAndLamps) {
    auto p = DASHGeometry::pill({120, 90, 90, 22});
    EXPECT_DOUBLE_EQ(p.bodyRadius, 6);
    EXPECT_EQ(p.label, (Rect{126, 94, 78, 14}));
    EXPECT_DOUBLE_EQ(DASHGeometry::pill({0, 0, 40, 12}).bodyRadius, 4);
    EXPECT_DOUBLE_EQ(DASHGeometry::pill({0, 0, 4, 30}).bodyRadius, 2);

    // This elbow is two plain rectangles that overlap in the 84 × 14 corner, with no curves. In
    // the foot only the bar's place changes: 260 + 48 − 14 = 294.
    auto head = DASHGeometry::elbowPath(0, 0, 84, 240, 14, 60);
    ASSERT_EQ(head.steps.size(), 2u);
    EXPECT_EQ(head.steps[0].rect, (Rect{0, 0, 84, 60}));
    EXPECT_EQ(head.steps[1].rect, (Rect{0, 0, 240, 14}));
    auto foot = DASHGeometry::elbowBottomPath(0, 260, 84, 240, 14, 48);
    EXPECT_EQ(foot.steps[1].rect, (Rect{0, 294, 240, 14}));

    Rect block{0, 64, 84, 60};
    EXPECT_EQ(DASHGeometry::legendFrame(block), (Rect{4, 100, 76, 18}));
    // Three lamps of 10 points with gaps of 4 take 38 points and are centred in the block: (84 −
    // 38) / 2 = 23.
    auto lamps = DASHGeometry::lamps(block);
    EXPECT_EQ(lamps[0], (Rect{23, 72, 10, 4}));
    EXPECT_EQ(lamps[1], (Rect{37, 72, 10, 4}));
    EXPECT_EQ(lamps[2], (Rect{51, 72, 10, 4}));
}

// Incoming colours are mapped onto a small fixed palette, with orange as the result for both black
// and a muted purple.
TEST(DASHStyleTest, ButtonColoursInksAndSegmentText) {
    using namespace DASHStyle;
    EXPECT_EQ(buttonColour(SRGBColour::white()), buttonYellow);
    EXPECT_EQ(buttonColour(SRGBColour::black()), buttonOrange);
    EXPECT_EQ(buttonColour({0.82, 0.15, 0.09, 1}), red);
    EXPECT_EQ(buttonColour({0.5, 0.2, 0.5, 1}), buttonOrange);
    EXPECT_EQ(buttonColour({0.2, 0.3, 0.9, 1}), buttonBlue);

    // Greys just either side of the brightness limit: the brighter one is returned unchanged, the
    // darker one is replaced by amber.
    SRGBColour edge{0.4501, 0.4501, 0.4501, 1};
    EXPECT_EQ(ink(edge), edge);
    SRGBColour below{0.449, 0.449, 0.449, 1};
    EXPECT_EQ(ink(below), amber);

    // Characters the display lacks become blanks, and blanks at the end are dropped, so the
    // percent sign vanishes and a lone accented letter leaves nothing. Pairs of blanks are then
    // halved in a single pass: five become 2 pairs plus 1, that is 3. The ghost text puts an 8 in
    // place of each character but keeps the blanks, so it lines up with the lit text.
    EXPECT_EQ(segmentText("cpu 42%"), "CPU 42");
    EXPECT_EQ(segmentText("12:30 pm"), "12:30 PM");
    EXPECT_EQ(segmentText("\u00fc"), "");
    EXPECT_EQ(segmentText("A     B"), "A   B");
    EXPECT_EQ(segmentText("ctx 120k / 1.0m"), "CTX 120K  1.0M");  // three spaces halved once
    EXPECT_EQ(ghostText("CPU 42"), "888 88");
}

// Rows are 60 high with gaps of 4, starting at 64, and must end by the height minus 44. At 300 the
// third row ends at 252, within 256, and the next position is 256, so the fill has height 0. At
// 200 the fill takes what is left: 156 − 128 = 28.
TEST(KitSampleLayoutTest, RowsFillAndFoot) {
    auto kit = KitSampleLayout::layout(300);
    ASSERT_EQ(kit.rows.size(), 3u);
    EXPECT_EQ(kit.rows[0], (KitSampleLayout::Row{"ALPHA", {0, 64, 84, 60}}));
    EXPECT_EQ(kit.rows[1].block.y, 128);
    EXPECT_EQ(kit.rows[2], (KitSampleLayout::Row{"GAMMA", {0, 192, 84, 60}}));
    EXPECT_EQ(kit.fill, (Rect{0, 256, 84, 0}));
    EXPECT_EQ(kit.footY, 260);

    auto short_ = KitSampleLayout::layout(200);  // only ALPHA fits: 64 + 60 ≤ 156, 128 + 60 > 156
    ASSERT_EQ(short_.rows.size(), 1u);
    EXPECT_EQ(short_.fill, (Rect{0, 128, 84, 28}));
}

}  // namespace
}  // namespace vorn
