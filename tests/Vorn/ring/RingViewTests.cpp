/*
 * Draws rings to a PNG and reads single pixels back, so colours, folding and swatch text are
 * checked on what was really written. render() saves the ring and loads it into pixels, at() and
 * atAngle() look up ring points there, and over() and plain() work out the colour expected from
 * the palette. A palette therefore has to be set before the render that should show it. The last
 * two tests leave the PNG out and look at the view's layers, once in a view filled by hand and
 * once in an opened ring moved on by advance().
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/Image.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/layout/RingGeometry.h"
#include "tests/Vorn/ring/RingFixture.h"

namespace vorn::test {
namespace {

struct RingRender : RingFixture {
    TempDir out{"vorn-ring-render"};
    Bitmap pixels;

    RingRender() {
        // Three rings in the order give the three dots sampled below. The tests name slices by
        // their index in this list: 1 is next_theme, whose children are the swatches, and 2 is the
        // wedge they select.
        config.ringOrder = std::vector<std::string>{"test", "window", "desk"};
        config.ringSlices["test"] = {"move_up", "next_theme", "move_right", "", "move_down", "find", "move_left", "retile"};
    }
    // Both renders of a test go to the same path and replace pixels, so a colour to compare later
    // must be copied out first. A failed ASSERT returns from this helper alone, and the calling
    // test goes on with the pixels it had.
    void render(std::optional<int> selected, std::optional<int> child = std::nullopt,
                std::optional<std::pair<RingView::Motion, double>> frame = std::nullopt) {
        std::string path = out.path() + "/ring.png";
        auto error = nav().render("test", selected, child, frame, path);
        ASSERT_FALSE(error) << *error;
        auto image = Image::load(path);
        ASSERT_TRUE(image) << image.error();
        pixels = image->bitmap();
        // 880 pixels for 440 points is the scale of 2 that at() and the dot samples count on.
        ASSERT_EQ(pixels.width(), 880);
        ASSERT_EQ(pixels.height(), 880);
    }
    // The pixel at a ring point (y up from the lower left, in points).
    Color at(double x, double y) const { return pixels.pixel(int(std::lround(2 * x)), int(std::lround(2 * (440 - y)))); }
    // Takes degrees and a radius in points. With eight slices of 45 degrees, 100 falls in slice 2,
    // 145 in slice 3 and 190 in slice 4.
    Color atAngle(double degrees, double r) const {
        auto p = RingGeometry::pointAt(degrees, r);
        return at(p.x, p.y);
    }
    // Source-over blending with the colours not premultiplied, hence the division by the resulting
    // alpha. Panel at 0.92 over the disc at 0.55 gives 0.92 + 0.55 × 0.08 = 0.964. One of the two
    // alphas must be above zero, or the division is 0/0.
    static Color over(const SRGBColour& top, double a, const Color& below) {
        double alpha = a + below.alpha * (1 - a);
        auto mix = [&](double t, double b) { return (t * a + b * below.alpha * (1 - a)) / alpha; };
        return Color::rgb(mix(top.r, below.red), mix(top.g, below.green), mix(top.b, below.blue), alpha);
    }
    static Color plain(const SRGBColour& c, double a = 1) { return Color::rgb(c.r, c.g, c.b, a); }
};

// Alpha is compared too, so a wedge of the right colour but the wrong opacity fails.
void expectNear(const Color& got, const Color& want, double tolerance = 0.03) {
    EXPECT_NEAR(got.red, want.red, tolerance);
    EXPECT_NEAR(got.green, want.green, tolerance);
    EXPECT_NEAR(got.blue, want.blue, tolerance);
    EXPECT_NEAR(got.alpha, want.alpha, tolerance);
}

TEST_F(RingRender, SampledPixelsOfTheRing) {
    render(2);
    const Palette& p = Theme::palette();
    // The disc lies under the wedges and the hub, so their expected colours are blended over it.
    // The selected wedge is opaque and needs no blending.
    Color disc = plain(p.ground, 0.55);
    {
        SCOPED_TRACE("the selected wedge in primary");
        expectNear(atAngle(100, 112), plain(p.primary));
    }
    {
        SCOPED_TRACE("a normal wedge: panel × 0.92 over the disc");
        expectNear(atAngle(190, 112), over(p.panel, 0.92, disc));
    }
    {
        SCOPED_TRACE("the empty slot, faint");
        expectNear(atAngle(145, 112), over(p.panel, 0.28, disc));
    }
    {
        SCOPED_TRACE("the hub");
        expectNear(at(220, 252), over(p.ground, 0.94, disc));
    }
    {
        SCOPED_TRACE("a transparent corner");
        EXPECT_EQ(pixels.pixel(0, 0).alpha, 0);
        EXPECT_EQ(pixels.pixel(879, 879).alpha, 0);
    }
    {
        SCOPED_TRACE("three rings: the current dot in primary");
        // dotX gives a dot's left edge, and 2.5 points further is its middle. The middle dot
        // starts at 217.5, so its sample is pixel 440 across and 2 × (440 − 187.5) = 505 down.
        double x = RingGeometry::dotX(0, 3);
        expectNear(pixels.pixel(int(2 * (x + 2.5)), int(2 * (440 - 187.5))), plain(p.primary), 0.05);
        double other = RingGeometry::dotX(1, 3);
        // The other dots are told from the current one by not being fully opaque, whatever their
        // colour.
        EXPECT_LT(pixels.pixel(int(2 * (other + 2.5)), int(2 * (440 - 187.5))).alpha, 0.99);
    }
}

TEST_F(RingRender, AHideFrameAtHalfFoldsTheOthersAndKeepsTheFiredCell) {
    render(2);
    Color before = atAngle(190, 112);
    // The pair is the motion and its progress, here halfway through hiding with slice 2 fired. The
    // wedge at 190 starts at an alpha near 0.964, so it has to fall below about 0.764 to pass.
    render(2, std::nullopt, std::make_pair(RingView::Motion{RingMotion::Kind::hide, 2}, 0.5));
    Color folded = atAngle(190, 112);
    EXPECT_LT(folded.alpha, before.alpha - 0.2) << "the other cells fade to about 0.29";
    expectNear(atAngle(100, 112), plain(Theme::palette().primary), 0.05);
}

// A DASH palette's swatch child writes its short text in the DASH amber.
TEST_F(RingRender, ADashSwatchChildsTextIsAmber) {
    Theme::setPalette(Palette::scannerRed());
    // The number of children is read from the ring's own description after the palette is set,
    // because the band's geometry depends on it. Child 4 is the last of the five.
    auto ring = nav().describe()["rings"][0]["slices"][1]["children"];
    int n = int(ring.size());
    ASSERT_EQ(n, 5) << "four looks and the one DASH palette";
    render(1, 4);
    auto centre = RingGeometry::pointAt(RingGeometry::bandCentre(1, 4, n), RingGeometry::bandTextRadius);
    Color amber = DASHSkin::amber();
    int amberish = 0;
    // Half a point is one pixel at this scale, so the loops visit 89 × 33 pixels around the text's
    // centre. Strokes are thin and their edges blend into the background, so five close matches
    // are enough.
    for (double dx = -22; dx <= 22; dx += 0.5)
        for (double dy = -8; dy <= 8; dy += 0.5) {
            Color c = at(centre.x + dx, centre.y + dy);
            if (std::abs(c.red - amber.red) < 0.08 && std::abs(c.green - amber.green) < 0.08 &&
                std::abs(c.blue - amber.blue) < 0.08 && c.alpha > 0.9)
                ++amberish;
        }
    EXPECT_GT(amberish, 4);
}

TEST_F(RingRender, TargetsTheRenderRefuses) {
    std::string dir = out.path() + "/folder";
    ::mkdir(dir.c_str(), 0755);
    // render answers with an error text, or with nothing when the file was written.
    auto error = nav().render("test", std::nullopt, std::nullopt, std::nullopt, dir);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("not a regular file"), std::string::npos) << *error;

    std::string notes = out.path() + "/notes.txt";
    ASSERT_TRUE(writeFileAtomically(notes, "keep me"));
    error = nav().render("test", std::nullopt, std::nullopt, std::nullopt, notes);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("not a PNG"), std::string::npos) << *error;
    EXPECT_EQ(readWholeFile(notes).value_or(""), "keep me");

    // The link has a PNG name but leads to the text file. Besides the refusal, the file behind the
    // link must keep its content.
    std::string link = out.path() + "/link.png";
    ASSERT_EQ(::symlink(notes.c_str(), link.c_str()), 0);
    EXPECT_TRUE(nav().render("test", std::nullopt, std::nullopt, std::nullopt, link));
    EXPECT_EQ(readWholeFile(notes).value_or(""), "keep me");

    std::string png = out.path() + "/again.png";
    EXPECT_FALSE(nav().render("test", std::nullopt, std::nullopt, std::nullopt, png));
    EXPECT_FALSE(nav().render("test", 0, std::nullopt, std::nullopt, png)) << "an earlier render may be replaced";
    EXPECT_EQ(nav().render("nope", std::nullopt, std::nullopt, std::nullopt, png), "no ring 'nope'");
}

TEST_F(RingRender, SymbolsWithoutAnImageShowTheirFirstWord) {
    // This view has no navigator: its fields are set directly and take effect at rebuild(), which
    // is why it is called again after ringCount changes.
    auto view = std::make_shared<RingView>();
    RingSlice known, unknown;
    known.label = "MOVE UP";
    known.symbol = "arrow.up";
    unknown.label = "WARP DRIVE";
    unknown.symbol = "no.such.symbol";
    view->slices = {known, unknown};
    view->rebuild();
    EXPECT_TRUE(view->glyphs[0]->sublayers().empty());
    ASSERT_EQ(view->glyphs[1]->sublayers().size(), 1u);
    // The cast is unchecked, so it relies on the size check before it and on the fallback sublayer
    // being a TextLayer.
    EXPECT_EQ(std::static_pointer_cast<TextLayer>(view->glyphs[1]->sublayers()[0])->string, "WARP");
    EXPECT_TRUE(view->dots.empty()) << "one ring, no dots";
    view->ringCount = 3;
    view->rebuild();
    ASSERT_EQ(view->dots.size(), 3u);
    EXPECT_DOUBLE_EQ(view->dots[1]->frame().minX(), 217.5);
    // Layer frames count y downwards and the ring counts it upwards: a lower edge at 255 is 185 in
    // ring points.
    EXPECT_DOUBLE_EQ(440 - view->dots[1]->frame().maxY(), 185);
}

TEST_F(RingRender, ReduceMotionFadesOnlyAndTheBandDoesNotPopIn) {
    desk->setReduceMotion(true);
    // The source asks the desk again at each call and holds this fixture, so it is cleared at the
    // end of the test.
    MotionPreference::setSource([this] { return desk->reduceMotion(); });
    EXPECT_EQ(RingView::style(), RingMotion::Style::fade);
    ASSERT_TRUE(nav().open("test"));
    advance(0.05);
    // Half of the 0.1 s fade has passed, so the opacity is near one half, while the cells keep
    // their identity transform because nothing folds or grows.
    EXPECT_NEAR(nav().view->stage->opacity, 0.5, 0.1);
    EXPECT_TRUE(nav().view->cells[0]->transform.isIdentity());
    advance(0.1);
    EXPECT_FALSE(nav().view->motion.has_value()) << "0.1 s and done";
    nav().view->setOuter(1, nav().current[1]->children);
    EXPECT_TRUE(nav().view->outerLayer->animationKeys().empty());
    MotionPreference::setSource(nullptr);
}

}  // namespace
}  // namespace vorn::test
