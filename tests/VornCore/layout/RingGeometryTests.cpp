/*
 * Pins down the numbers behind a ring of eight slots with an outer band of children: angles and
 * positions first, then the animation. Angles are in degrees, clockwise from north, around a
 * centre at 220, 220. A motion frame is computed from kind, style, progress from 0 to 1 and, for a
 * hide, the slot that fired, so any moment can be checked without running a clock.
 */
#include <gtest/gtest.h>

#include "VornCore/layout/RingGeometry.h"
#include "VornCore/layout/RingMotion.h"

namespace vorn {
namespace {

TEST(RingViewGeometry, DotsWedgesAndBandMargins) {
    EXPECT_DOUBLE_EQ(RingGeometry::dotX(0, 3), 208.5);
    EXPECT_DOUBLE_EQ(RingGeometry::dotX(1, 3), 217.5);
    EXPECT_DOUBLE_EQ(RingGeometry::dotX(2, 3), 226.5);
    // Slot 2 of 8 points to 90° and owns 45°, from 67.5° to 112.5°. A margin of 1.5° at each end
    // gives 69° to 111°.
    auto w = RingGeometry::wedge(2, 8);
    EXPECT_DOUBLE_EQ(w.start, 69);
    EXPECT_DOUBLE_EQ(w.end, 111);
    struct Case {
        int n;
        double margin;
    } cases[] = {{1, 1}, {12, 1}, {40, 0.75}};
    for (auto c : cases) EXPECT_DOUBLE_EQ(RingGeometry::bandMargin(c.n), c.margin) << c.n;
    // One child covers the band but for 2° opposite its parent's direction.
    auto one = RingGeometry::bandWedge(2, 0, 1);
    EXPECT_DOUBLE_EQ(one.start, 90 - 180 + 1);
    EXPECT_DOUBLE_EQ(one.end, 90 + 180 - 1);
    // Child 0 lies in its parent's direction and the others follow clockwise. Slot 7 points to
    // 315°, and one step of 360 / 4 = 90° gives 405°, which wraps to 45°.
    EXPECT_DOUBLE_EQ(RingGeometry::bandCentre(7, 1, 4), 45);
    auto east = RingGeometry::pointAt(90, 87);
    EXPECT_NEAR(east.x, 307, 1e-9);
    EXPECT_NEAR(east.y, 220, 1e-9);
}

TEST(RingViewGeometry, GlyphTextIsTheFirstWordCutToEightCharacters) {
    EXPECT_EQ(RingGeometry::glyphText("MOVE RIGHT"), "MOVE");
    EXPECT_EQ(RingGeometry::glyphText("DERODADODE"), "DERODADO");
    // The dot takes two bytes in UTF-8, so cutting at eight bytes would lose the final L.
    EXPECT_EQ(RingGeometry::glyphText("VORN·TELEVISION X"), "VORN·TEL") << "characters, not bytes";
    EXPECT_EQ(RingGeometry::glyphText(""), "");
}

TEST(RingViewMotion, AHideAtHalfPulsesTheFiredCellWhileTheOthersFold) {
    auto f = RingMotion::frame(RingMotion::Kind::hide, RingMotion::Style::iris, 0.5, 3);
    EXPECT_NEAR(f.cells[3].scale, 1.09, 0.01);
    EXPECT_NEAR(f.cells[3].glow, 0.87, 0.01);
    EXPECT_DOUBLE_EQ(f.cells[3].opacity, 1);
    EXPECT_DOUBLE_EQ(f.cells[3].rotation, 0);
    for (int i : {0, 1, 2, 4, 7}) {
        EXPECT_NEAR(f.cells[i].opacity, 0.29, 0.01) << i;
        EXPECT_DOUBLE_EQ(f.cells[i].glow, 0) << i;
    }
    EXPECT_DOUBLE_EQ(f.outerOpacity, 0);
    // The scan ring closes with the square of the progress: 0.5² = 0.25 of the way from 138
    // towards 46, which is 115.
    EXPECT_NEAR(*f.scanRadius, 138 - 92 * 0.25, 1e-9);
    // A hide that fired a cell lasts longer than a plain one, 0.2 against 0.16.
    EXPECT_DOUBLE_EQ(RingMotion::duration(RingMotion::Kind::hide, RingMotion::Style::iris, true), 0.2);
    EXPECT_DOUBLE_EQ(RingMotion::duration(RingMotion::Kind::hide, RingMotion::Style::iris, false), 0.16);
}

TEST(RingViewMotion, IrisAndCrtRevealAndHideAtChosenTimes) {
    using RingMotion::Kind, RingMotion::Style;
    auto start = RingMotion::frame(Kind::reveal, Style::iris, 0);
    EXPECT_DOUBLE_EQ(start.stageOpacity, 0);
    EXPECT_DOUBLE_EQ(start.cells[0].scale, 0.7);
    EXPECT_DOUBLE_EQ(start.hubScale, 0.35);
    auto end = RingMotion::frame(Kind::reveal, Style::iris, 1);
    EXPECT_DOUBLE_EQ(end.stageOpacity, 1);
    EXPECT_DOUBLE_EQ(end.hubScale, 1);
    for (const auto& c : end.cells) EXPECT_DOUBLE_EQ(c.scale, 1);
    auto mid = RingMotion::frame(Kind::reveal, Style::iris, 0.3);
    EXPECT_GT(mid.cells[0].opacity, mid.cells[7].opacity) << "slot 0 unfolds first";
    // The CRT style opens and closes through the same thin line, 0.014 of the height. On closing,
    // the width is still full at that point, so the height collapses first.
    auto line = RingMotion::frame(Kind::reveal, Style::crt, 0.16);
    EXPECT_NEAR(line.stageScaleY, 0.014, 1e-12) << "a thin line first";
    EXPECT_NEAR(line.flashOpacity, 0.95 * 0.5, 1e-12);
    auto collapse = RingMotion::frame(Kind::hide, Style::crt, 0.55);
    EXPECT_NEAR(collapse.stageScaleY, 1 - 0.986, 1e-12);
    EXPECT_DOUBLE_EQ(collapse.stageScaleX, 1);
    EXPECT_DOUBLE_EQ(RingMotion::duration(Kind::reveal, Style::crt, false), 0.3);
}

TEST(RingViewMotion, ReduceMotionOnlyFadesTheStage) {
    using RingMotion::Kind, RingMotion::Style;
    auto f = RingMotion::frame(Kind::reveal, Style::fade, 0.25);
    // The fade is linear, and hiding mirrors it: 1 − 0.25 = 0.75. Scales stay at 1, and a fired
    // cell does not lengthen the hide.
    EXPECT_DOUBLE_EQ(f.stageOpacity, 0.25);
    EXPECT_DOUBLE_EQ(f.stageScaleX, 1);
    EXPECT_DOUBLE_EQ(f.cells[0].scale, 1);
    EXPECT_DOUBLE_EQ(f.scanOpacity, 0);
    EXPECT_DOUBLE_EQ(RingMotion::frame(Kind::hide, Style::fade, 0.25).stageOpacity, 0.75);
    EXPECT_DOUBLE_EQ(RingMotion::duration(Kind::reveal, Style::fade, false), 0.1);
    EXPECT_DOUBLE_EQ(RingMotion::duration(Kind::hide, Style::fade, true), 0.1);
}

}  // namespace
}  // namespace vorn
