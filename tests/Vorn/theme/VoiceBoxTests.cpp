/*
 * Builds the voice box and the sweeping DASH scanner, then checks their geometry, state and
 * rendered pixels. Voice box cells are addressed as cells()[column][row], three columns of twenty
 * with row 0 at the bottom, and rebuild() has to make them before setLevel() has anything to
 * light. Scanner segments are picked out of the host layer by type and run from left to right.
 * Frames are in points and bitmaps have two pixels to the point, so sample positions are doubled.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Vorn/theme/DASHScanner.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/VoiceBoxLayer.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

using VoiceBoxTest = EffectsHome;

// Channels are compared on a scale of 0 to 255 and must differ by less than 2; alpha is not looked
// at.
bool near(const Color& c, int r, int g, int b) {
    return std::abs(c.red * 255 - r) < 2 && std::abs(c.green * 255 - g) < 2 && std::abs(c.blue * 255 - b) < 2;
}

TEST_F(VoiceBoxTest, BuildsOncePerSizeAndLightsWithTheLevel) {
    auto box = VoiceBoxLayer::make();
    box->setLevel(0.7);  // before a build: no layer changes
    EXPECT_TRUE(box->sublayers().empty());
    // The first size is too narrow and the second too low for a box, so neither call builds
    // anything.
    box->rebuild(CGSize{20, 200}, 2);
    box->rebuild(CGSize{60, 20}, 2);
    EXPECT_TRUE(box->sublayers().empty());

    box->setLevel(0);
    box->setFrame(CGRect(0, 0, 52, 168));
    box->rebuild(CGSize{52, 168}, 2);
    ASSERT_EQ(box->sublayers().size(), 63u);
    auto first = box->cells()[1][0];
    // Scale plays no part in deciding on a rebuild: the cell stays the same object and keeps scale
    // 2 although 3 is asked for.
    box->rebuild(CGSize{52, 168}, 3);  // same size: nothing
    EXPECT_EQ(box->cells()[1][0], first);
    EXPECT_EQ(first->contentsScale, 2);
    // Cells from 4 to W − 4 across; the bottom cell of a column is row 0.
    EXPECT_NEAR(box->cells()[0][0]->frame().minX(), 4, 1e-9);
    EXPECT_NEAR(box->cells()[2][0]->frame().maxX(), 48, 1e-9);
    EXPECT_GT(box->cells()[1][0]->frame().minY(), box->cells()[1][19]->frame().minY());
    EXPECT_NEAR(box->cells()[1][0]->frame().maxY(), 168 - 4, 1e-9);
    EXPECT_NEAR(box->cells()[1][19]->frame().minY(), 3, 1e-9);

    box->setLevel(0.5);
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 20; ++j) {
            // Light spreads both ways from between rows 9 and 10. At half level the middle column
            // lights 10 of its 20 rows, 5 to 14, and each outer column lights 6, from 7 to 12.
            bool lit = c == 1 ? (j >= 5 && j <= 14) : (j >= 7 && j <= 12);
            EXPECT_EQ(box->cells()[c][j]->shadowOpacity, lit ? 0.6 : 0) << c << "/" << j;
        }

    box->setLevel(1);
    Bitmap shot = renderLayerTree(*box, currentMediaTime(), CGSize{52, 168}, 2);
    ASSERT_TRUE(shot.writePNG(home / "voicebox.png"));
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/voicebox.png");
    // The next cell's glow falls over a lit cell a little, as on a Mac: its hue shows through.
    CGRect mid = box->cells()[1][10]->frame();
    Color centre = shot.pixel(int(mid.midX() * 2), int(mid.midY() * 2));
    EXPECT_GT(centre.red, 0.95);
    EXPECT_GT(centre.green, 0.7) << centre.green;
    CGRect edge = box->cells()[1][0]->frame();
    Color far = shot.pixel(int(edge.midX() * 2), int(edge.midY() * 2));
    EXPECT_GT(far.red, 0.7);
    EXPECT_LT(far.green, 0.3) << "the outermost lit rows are deep red";
    // Even at full level the outer columns stop short of their ends, while the middle column is
    // lit down to row 0.
    CGRect outerTop = box->cells()[0][19]->frame();
    EXPECT_TRUE(near(shot.pixel(int(outerTop.midX() * 2), int(outerTop.midY() * 2)), 11, 5, 5)) << "row 19 of an outer column rests";
}

using DASHScannerTest = EffectsHome;

std::vector<std::shared_ptr<GradientLayer>> segmentsOf(const Layer& layer) {
    std::vector<std::shared_ptr<GradientLayer>> out;
    for (const auto& l : layer.sublayers())
        if (auto g = std::dynamic_pointer_cast<GradientLayer>(l)) out.push_back(g);
    return out;
}

TEST_F(DASHScannerTest, AWellOfEightSweepingSegments) {
    struct Case {
        double wellHeight;
        double built;
    };
    for (const Case& c : {Case{16, 14}, Case{30, 14}, Case{10, 8}}) {
        auto host = Layer::make();
        DASHScanner::build(*host, CGRect(100, 50, 300, c.wellHeight), false, 2);
        ASSERT_EQ(host->sublayers().size(), 17u);
        // The well is set in by 10 at each side and centred in height. The built heights fit the
        // given height less 2, capped at 14: 16 → 14, 30 → 14, 10 → 8.
        EXPECT_EQ(host->sublayers()[0]->frame(), CGRect(110, 50 + c.wellHeight / 2 - c.built / 2, 280, c.built));
    }

    auto host = Layer::make();
    host->setFrame(CGRect(0, 0, 420, 40));
    host->backgroundColor = Color::black();
    DASHScanner::build(*host, CGRect(0, 10, 420, 20), false, 2);
    auto segments = segmentsOf(*host);
    ASSERT_EQ(segments.size(), 8u);
    // From 14 to 406 is 392 points; less seven gaps of 4 that leaves 364, or 45.5 for each
    // segment.
    EXPECT_NEAR(segments[0]->frame().minX(), 14, 1e-9);
    EXPECT_NEAR(segments[7]->frame().maxX(), 406, 1e-9) << "eight segments and seven 4-point gaps fill the inner area";
    auto scan = std::dynamic_pointer_cast<const KeyframeAnimation>(segments[3]->animation("scan"));
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->duration, 3.1);
    EXPECT_TRUE(std::isinf(scan->repeatCount));
    EXPECT_EQ(scan->values.size(), 49u);

    // A scanner built later shows its head in the same place.
    loop.advance(1.234);
    auto later = Layer::make();
    DASHScanner::build(*later, CGRect(0, 10, 420, 20), true, 2);
    auto laterSegments = segmentsOf(*later);
    EXPECT_EQ(std::dynamic_pointer_cast<const KeyframeAnimation>(laterSegments[0]->animation("scan"))->duration, 1.44);
    loop.advance(0.5);
    auto again = Layer::make();
    // Built 1.734 s after the first host, yet its opacities agree, so the phase follows the clock
    // and not the moment of building. The scanner in between has a shorter cycle, 1.44 s, and is
    // left out of the comparison.
    DASHScanner::build(*again, CGRect(0, 10, 420, 20), false, 2);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(segments[k]->presentation(currentMediaTime())->opacity,
                    segmentsOf(*again)[k]->presentation(currentMediaTime())->opacity, 1e-6);

    Bitmap shot = renderLayerTree(*host, currentMediaTime(), CGSize{420, 40}, 2);
    ASSERT_TRUE(shot.writePNG(home / "scanner.png"));
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/scanner.png");
    // The bounds below ask how many segments glow, not which ones.
    int bright = 0;
    for (int k = 0; k < 8; ++k) {
        Color c = shot.pixel(int(segments[k]->frame().midX() * 2), int(segments[k]->frame().midY() * 2));
        if (c.red > 0.5) ++bright;
    }
    EXPECT_GE(bright, 1) << "the head shows";
    EXPECT_LE(bright, 4) << "the tail fades";
}

TEST_F(DASHScannerTest, UnderReduceMotionTheFifthSegmentStaysLit) {
    // Has to be set before the build, which then gives the segments fixed opacities in place of
    // animations.
    MotionPreference::setReduceMotion(true);
    auto host = Layer::make();
    DASHScanner::build(*host, CGRect(0, 10, 420, 20), false, 2);
    auto segments = segmentsOf(*host);
    ASSERT_EQ(segments.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(segments[k]->opacity, k == 4 ? 1.0 : 0.05);
        EXPECT_TRUE(segments[k]->animationKeys().empty());
    }
}

}  // namespace
}  // namespace vorn::test
