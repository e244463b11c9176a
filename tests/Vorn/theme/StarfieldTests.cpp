/*
 * Checks when the starfield scanner rebuilds its layers, what the finished scene contains, and how
 * it looks under reduced motion. The fixture gives the scanner a fixed clock and a repeating
 * random source, so a build yields the same scene on every run. Tests set the frame, the alert
 * flag or the motion setting first and then call rebuildIfNeeded(), which builds only if size or
 * palette has changed. Many sublayers are reached by index, so reordering the scene shifts the
 * expectations.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/StarfieldScanner.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

struct StarfieldTest : EffectsHome {
    std::shared_ptr<StarfieldScanner> scanner = View::make<StarfieldScanner>(CGRect(0, 0, 400, 250));
    int draws = 0;

    StarfieldTest() {
        // Day 20450, one hour in; the random source walks a fixed sequence.
        scanner->now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(20450LL * 86400 + 3600)); };
        // Seven evenly spaced draws with both ends included, then round again: uniform(0, 12)
        // would yield 0, 2, 4, 6, 8, 10, 12 and then 0.
        scanner->uniform = [this](double low, double high) { return low + (high - low) * ((draws++ % 7) / 6.0); };
    }
    ~StarfieldTest() override { Theme::alertActive = false; }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& l : scanner->layer()->sublayers())
            if (auto t = std::dynamic_pointer_cast<TextLayer>(l)) out.push_back(t->displayedText().string());
        return out;
    }
    std::vector<std::shared_ptr<Layer>> tunnel() const {
        std::vector<std::shared_ptr<Layer>> out;
        for (const auto& l : scanner->layer()->sublayers())
            if (l->animation("tunnel")) out.push_back(l);
        return out;
    }
};

TEST_F(StarfieldTest, BuildsOncePerSizeAndPaletteAndOnlyWhenLargeEnough) {
    // A width of 120 is still too small, while 121 by 81 is enough. The frame is shrunk before the
    // first call so that the fixture's 400 by 250 is not built early.
    scanner->setFrame(CGRect(0, 0, 120, 200));
    scanner->rebuildIfNeeded();
    EXPECT_EQ(scanner->builds(), 0);
    scanner->setFrame(CGRect(0, 0, 121, 81));
    scanner->rebuildIfNeeded();
    EXPECT_EQ(scanner->builds(), 1);
    scanner->setFrame(CGRect(0, 0, 400, 250));
    scanner->rebuildIfNeeded();
    scanner->rebuildIfNeeded();
    EXPECT_EQ(scanner->builds(), 2);
    Theme::alertActive = true;
    scanner->rebuildIfNeeded();
    EXPECT_EQ(scanner->builds(), 3) << "red alert rebuilds";
}

TEST_F(StarfieldTest, TheScene) {
    scanner->rebuildIfNeeded();
    const auto& sub = scanner->layer()->sublayers();
    // Still stars, emitter, grid, five labels, course, four brackets, designation, reticle, two columns.
    ASSERT_EQ(sub.size(), 17u);
    // 400 × 250 is 100000 square points, and 100000 / 2200 = 45.45 gives 45 whole stars. The birth
    // rate below starts from the same area: 100000 / 6300, about 15.9.
    EXPECT_EQ(sub[0]->sublayers().size(), 45u) << "one still star per 2200 square points";
    EXPECT_EQ(sub[1], std::static_pointer_cast<Layer>(scanner->stars()));
    ASSERT_EQ(scanner->stars()->emitterCells.size(), 1u);
    EXPECT_NEAR(scanner->stars()->emitterCells[0].birthRate, 100000.0 / 6300, 1e-9);
    // Set in by 32 at the sides and 6 at top and bottom: 400 − 64 = 336 and 250 − 12 = 238.
    EXPECT_EQ(scanner->stars()->frame(), CGRect(32, 6, 336, 238));
    EXPECT_EQ(texts(), (std::vector<std::string>{"20450.4", "20450.6", "20450.8", "20450.10", "20450.12", "MW 3450"}));
    EXPECT_EQ(tunnel().size(), 4u);
    auto course = std::dynamic_pointer_cast<ShapeLayer>(sub[8]);
    ASSERT_TRUE(course);
    EXPECT_EQ(*course->strokeColor, toColor(Theme::palette().band.withAlpha(0.55)));

    Theme::alertActive = true;
    scanner->rebuildIfNeeded();
    // Fetched again by index, since the pointer from the first build need not be the shape now in
    // the scene.
    course = std::dynamic_pointer_cast<ShapeLayer>(scanner->layer()->sublayers()[8]);
    EXPECT_EQ(*course->strokeColor, toColor(Theme::palette().alert.withAlpha(0.55))) << "the course turns to the alert colour";
    auto firstBracket = std::dynamic_pointer_cast<ShapeLayer>(scanner->layer()->sublayers()[9]);
    EXPECT_EQ(*firstBracket->strokeColor, toColor(Theme::palette().alert));

    // Rendered three seconds on, at two pixels to the point, hence the doubled coordinates below.
    Bitmap shot = renderLayerTree(*scanner->layer(), currentMediaTime() + 3, CGSize{400, 250}, 2);
    ASSERT_TRUE(shot.writePNG(home / "starfield.png"));
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/starfield.png");
    Color ground = toColor(Theme::palette().ground);
    EXPECT_NEAR(shot.pixel(40 * 2, 30 * 2).red, ground.red, 0.3);
    EXPECT_EQ(shot.pixel(1, 1).alpha, 0) << "the corners are rounded off";
    // The grid's middle vertical line at x = 32 + 168 = 200.
    Color line = shot.pixel(200 * 2, 60 * 2);
    EXPECT_NE(line, ground);
}

TEST_F(StarfieldTest, UnderReduceMotionNothingMovesButTheFieldIsUnchanged) {
    MotionPreference::setReduceMotion(true);
    scanner->rebuildIfNeeded();
    EXPECT_EQ(scanner->stars()->emitterCells[0].birthRate, 0);
    const auto& sub = scanner->layer()->sublayers();
    EXPECT_EQ(sub[0]->sublayers().size(), 45u);
    std::vector<double> scales;
    // Indices 9 to 12 are the four brackets. With no animation to spread them out, their depth
    // comes from fixed scales, read from the transform's a.
    for (int j = 9; j < 13; ++j) {
        EXPECT_TRUE(sub[j]->animationKeys().empty());
        EXPECT_EQ(sub[j]->opacity, 0.9);
        scales.push_back(sub[j]->transform.a);
    }
    EXPECT_EQ(scales, (std::vector<double>{1, 0.66, 0.42, 0.24}));
    EXPECT_TRUE(sub[14]->animationKeys().empty()) << "the reticle stays in place";
}

}  // namespace
}  // namespace vorn::test
