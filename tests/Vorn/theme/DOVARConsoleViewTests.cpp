/*
 * Pins down the layout, text and animations of a view that draws by adding layers. Each test makes
 * a view of a chosen size without a window, calls drawing methods, and reads back the sublayers or
 * the records the view keeps: squares, hits and lastTone. The width is part of the input, because
 * it sets the scale applied to text.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/DOVARConsoleView.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "tests/Vorn/theme/ThemeHome.h"

namespace vorn::test {
namespace {

struct DOVARConsoleViewTest : ThemeHome {
    // Reads the text as shown, after upper-casing and shortening, not the string that was passed
    // in.
    static std::string shown(const TextLayer& t) { return t.displayedText().string(); }
    // Keeps the order of the sublayers, which the ring test relies on when it indexes them. The
    // pointers are borrowed from the view and must not outlive it.
    static std::vector<ShapeLayer*> shapes(const DOVARConsoleView& v) {
        std::vector<ShapeLayer*> out;
        for (const auto& l : v.layer()->sublayers())
            if (auto* s = dynamic_cast<ShapeLayer*>(l.get())) out.push_back(s);
        return out;
    }
};

TEST_F(DOVARConsoleViewTest, IsAFlippedLayerBackedView) {
    DOVARConsoleView view(CGRect(0, 0, 400, 300));
    EXPECT_TRUE(view.isFlipped());
    EXPECT_TRUE(view.wantsLayer());
    EXPECT_EQ(view.contentsScale(), 2) << "no window";
    view.windowBackingScale = 1;
    EXPECT_EQ(view.contentsScale(), 1);
}

TEST_F(DOVARConsoleViewTest, HoverRadiusScaleAndTextSizes) {
    DOVARConsoleView view(CGRect(0, 0, 700, 300));
    view.squares.push_back(CGRect(0, 0, 84, 30));
    // The radius is half the height, at most 12: height 30 would give 15 and gets 12, height 16
    // gives 8. A rectangle listed in squares gets 2 instead.
    EXPECT_EQ(view.hoverRadius(CGRect(10, 10, 90, 30)), 12);
    EXPECT_EQ(view.hoverRadius(CGRect(10, 10, 90, 16)), 8);
    EXPECT_EQ(view.hoverRadius(CGRect(0, 0, 84, 30)), 2);
    struct Case {
        double width, k;
    };
    // The scale is width / 1400 held between 0.7 and 1: 1050 gives 0.75, 700 would give 0.5 and is
    // raised to 0.7, 2000 is cut to 1.
    for (const Case& c : {Case{700, 0.7}, Case{500, 0.7}, Case{1400, 1}, Case{2000, 1}, Case{1050, 0.75}}) {
        DOVARConsoleView v(CGRect(0, 0, c.width, 100));
        EXPECT_DOUBLE_EQ(v.k(), c.k) << c.width;
    }
    auto scaled = view.text("hello", CGRect(0, 0, 300, 20), 14, Color::white(), TextAlignment::left, false, false);
    EXPECT_EQ(scaled->attributedString->runs()[0].attributes.font.pointSize(), 10) << "0.7 × 14 = 9.8, rounded";
    EXPECT_EQ(shown(*scaled), "HELLO");
    auto fixed = view.text("hello", CGRect(0, 0, 300, 20), 14, Color::white(), TextAlignment::left, true, true);
    EXPECT_EQ(fixed->attributedString->runs()[0].attributes.font.pointSize(), 14);
    EXPECT_EQ(shown(*fixed), "hello") << "mono keeps the text as it is";
    // Even where nothing fits, one character stays in front of the ellipsis. An empty string gets
    // no ellipsis.
    auto one = view.text("W", CGRect(0, 0, 1, 20), 14, Color::white(), TextAlignment::left, false, false);
    EXPECT_EQ(shown(*one), "W\u2026");
    EXPECT_EQ(shown(*view.text("", CGRect(0, 0, 1, 20), 14, Color::white(), TextAlignment::left, false, false)), "");
}

TEST_F(DOVARConsoleViewTest, RingLightsSegmentsBelowTheFraction) {
    struct Case {
        double fraction;
        int lit;
    };
    // Segment i of 28 is lit while i / 28 is below the fraction. 0.5 lights 0 to 13, so 14; 0.51
    // is 14.28 segments and lights 15. Values outside 0 to 1 end at none or all.
    for (const Case& c : {Case{0, 0}, Case{0.51, 15}, Case{0.5, 14}, Case{1, 28}, Case{1.7, 28}, Case{-1, 0}}) {
        DOVARConsoleView view(CGRect(0, 0, 1400, 400));
        Color colour = Color::rgb(1, 0, 0);
        view.ring(CGPoint{100, 100}, 40, c.fraction, colour, "ctx", "42%");
        auto s = shapes(view);
        // 28 segments and then the inner circle, which has to be added last for the index 28 below
        // to find it.
        ASSERT_EQ(s.size(), 29u);
        int lit = 0;
        for (int i = 0; i < 28; ++i) lit += s[i]->fillColor == colour;
        EXPECT_EQ(lit, c.lit) << c.fraction;
        // Radius 40 − 18 = 22 around 100 gives 78 to 122, a side of 44.
        EXPECT_EQ(s[28]->path->boundingBox(), CGRect(78, 78, 44, 44)) << "the inner circle at r − 18";
    }
    // At 1400 wide the scale is 1, so the font sizes below are the unscaled ones.
    DOVARConsoleView view(CGRect(0, 0, 1400, 400));
    view.ring(CGPoint{100, 100}, 40, 0.5, Color::white(), "ctx", "42%");
    std::vector<TextLayer*> texts;
    for (const auto& l : view.layer()->sublayers())
        if (auto* t = dynamic_cast<TextLayer*>(l.get())) texts.push_back(t);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->attributedString->runs()[0].attributes.font.pointSize(), 18);
    EXPECT_EQ(texts[0]->frame(), CGRect(60, 84, 80, 22));
    EXPECT_EQ(texts[1]->attributedString->runs()[0].attributes.font.pointSize(), 10);
    EXPECT_EQ(shown(*texts[1]), "CTX");
}

TEST_F(DOVARConsoleViewTest, RailFitsItsRowsAndKeysItsBlocks) {
    using Tone = DOVARConsoleView::Tone;
    std::vector<std::pair<std::string, Tone>> rows;
    for (const char* name : {"alpha", "beta", "gamma"}) rows.push_back({name, Tone{Color::rgb(0, 0, 1), std::nullopt}});
    DOVARConsoleView view(CGRect(0, 0, 600, 400));
    // Blocks from top + 64 = 74, 30 high with 4 between: 74–104, 108–138; 142–172 ends past 170 − 4.
    auto drawn = view.rail(20, 10, 170, 240, Color::rgb(1, 0.5, 0), rows, Color::rgb(0.2, 0.2, 0.2), false, 30);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], CGRect(20, 74, 84, 30));
    // The rail enters its blocks in squares, which is what makes hoverRadius treat them as
    // square-cornered.
    EXPECT_EQ(view.squares, drawn);
    EXPECT_TRUE(view.lastTone.count("R.alpha"));
    EXPECT_TRUE(view.lastTone.count("R.beta"));
    // A row that did not fit leaves no tone behind. Keys begin with "R." here and with "L." when
    // the mirrored flag is set.
    EXPECT_FALSE(view.lastTone.count("R.gamma"));
    EXPECT_TRUE(view.lastTone.count("R.fill"));

    DOVARConsoleView mirrored(CGRect(0, 0, 600, 400));
    auto right = mirrored.rail(20, 10, 400, 240, Color::rgb(1, 0.5, 0), rows, Color::rgb(0.2, 0.2, 0.2), true, 30);
    // With the bottom at 400 the third block, 142–172, fits as well.
    ASSERT_EQ(right.size(), 3u);
    EXPECT_EQ(right[0].minX(), 20 + 240 - 84) << "flush with the arm's right end";
    EXPECT_TRUE(mirrored.lastTone.count("L.gamma"));
    EXPECT_TRUE(mirrored.lastTone.count("L.fill"));

    DOVARConsoleView none(CGRect(0, 0, 600, 400));
    // The first block would span 74–104, past the limit of 90 − 4 = 86, so no row is drawn.
    EXPECT_TRUE(none.rail(20, 10, 90, 240, Color::white(), rows, Color::black(), false, 30).empty())
        << "no room: the filler has height 0";
}

TEST_F(DOVARConsoleViewTest, PillActionsColourRolesAndAnimations) {
    DOVARConsoleView view(CGRect(0, 0, 600, 400));
    int ran = 0;
    view.pill("go", CGRect(10, 10, 80, 24), Color::rgb(0, 1, 0), false, [&ran] { ++ran; });
    view.pill("inert", CGRect(10, 40, 80, 24), Color::rgb(0, 1, 0), false);
    // The pill without an action adds no hit, so it takes no clicks through this list.
    ASSERT_EQ(view.hits.size(), 1u);
    view.hits[0].second();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(view.cOrange(), toColor(Theme::accent(3)));
    EXPECT_EQ(view.cLav(), toColor(Theme::accent(1)));

    auto layer = Layer::make();
    view.blink(*layer, Color::rgb(1, 0, 0));
    view.pulse(*layer, 0.4f, 2);
    ASSERT_TRUE(layer->animation("blink"));
    ASSERT_TRUE(layer->animation("pulse"));
    // The 2 passed to pulse comes out as a duration of 1, half of it.
    EXPECT_DOUBLE_EQ(layer->animation("pulse")->duration, 1);
    // A new layer, because the first one already carries both animations and could not show that
    // none were added.
    auto still = Layer::make();
    MotionPreference::setReduceMotion(true);
    view.blink(*still, Color::rgb(1, 0, 0));
    view.pulse(*still, 0.4f, 2);
    EXPECT_TRUE(still->animationKeys().empty()) << "no blink or pulse under Reduce Motion";
}

}  // namespace
}  // namespace vorn::test
