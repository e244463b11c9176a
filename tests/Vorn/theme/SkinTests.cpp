/*
 * Checks what the two skins draw, DOVAR and DASH, by reading back the layers, text attributes and
 * pixels they leave behind. A test picks a palette, which also picks the family and so the current
 * skin, then calls a skin's drawing method on a console view or bitmap. Palette, family, the
 * cassette flag and the motion preference are shared state read while drawing, so they have to be
 * set before the call they are meant to affect. Layers are added in drawing order, and many checks
 * find them by position.
 */
#include <gtest/gtest.h>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/DOVARHeader.h"
#include "Vorn/theme/DOVARSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/control/SkinGolden.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/DASHStyle.h"
#include "ThemeHome.h"

namespace vorn {
namespace {

struct SkinTest : test::ThemeHome {
    // Looks at direct sublayers only and returns them in drawing order. The pointers are borrowed
    // from the view's layer, so they must not be used after the view or those sublayers are gone.
    static std::vector<TextLayer*> texts(const DOVARConsoleView& view) {
        std::vector<TextLayer*> out;
        for (const auto& l : view.layer()->sublayers())
            if (auto* t = dynamic_cast<TextLayer*>(l.get())) out.push_back(t);
        return out;
    }
    static std::string shown(const TextLayer& t) { return t.displayedText().string(); }
};

TEST_F(SkinTest, TheFamilyChoosesTheSkin) {
    Theme::setPalette(*Palette::find("Nebula"));
    EXPECT_EQ(&Skin::current(), &DOVARSkin::shared());
    EXPECT_EQ(Skin::current().name(), "DOVAR");
    Theme::setPalette(Palette::scannerRed());
    EXPECT_EQ(Skin::current().name(), "DASH");
    // The family can be set apart from the palette: the red palette stays, but the skin changes
    // back.
    Theme::setFamily(ThemeFamily::dovar);
    EXPECT_EQ(&Skin::current(), &DOVARSkin::shared());
}

TEST_F(SkinTest, DOVARPillsFitTheirLabels) {
    // The result of find is dereferenced unchecked, so the name has to be one that exists.
    Theme::setPalette(*Palette::find("Coral"));
    DOVARConsoleView view(CGRect(0, 0, 400, 100));
    Color colour = toColor(Theme::palette().primary);
    auto body = DOVARSkin::shared().pill(view, "pill", CGRect(10, 10, 90, 22), colour, false);
    EXPECT_EQ(body->frame(), CGRect(10, 10, 90, 22));
    EXPECT_EQ(body->cornerRadius, 11);
    EXPECT_EQ(body->backgroundColor, colour);
    DOVARSkin::shared().pill(view, "a much longer label than fits", CGRect(10, 40, 90, 22), colour, true);
    // A pill keeps 22 points of its width free of text, so 23 - 22 = 1 is left. Even then the
    // first character stays, followed by the ellipsis.
    DOVARSkin::shared().pill(view, "W", CGRect(10, 70, 23, 22), colour, false);  // one character in 1 point
    auto labels = texts(view);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(shown(*labels[0]), "PILL");
    // The label starts 10 points in and stops 12 short of the far end, 90 - 10 - 12 = 68, with 2
    // points free above and below.
    EXPECT_EQ(labels[0]->frame(), CGRect(20, 12, 68, 18));
    EXPECT_EQ(labels[0]->alignmentMode, TextAlignment::right);
    EXPECT_EQ(labels[0]->contentsScale, 2);  // no window
    EXPECT_EQ(labels[0]->attributedString->runs()[0].attributes.color, toColor(Theme::ink(toSRGB(colour))));
    auto cut = shown(*labels[1]);
    // The ellipsis takes three bytes in UTF-8, hence the last three bytes and not the last one.
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    EXPECT_LE(labels[1]->attributedString->width(), 68);
    EXPECT_EQ(shown(*labels[2]), "W\u2026");
    // The lit pill has a ring 3 points out, in the palette's text colour.
    const auto& layers = view.layer()->sublayers();
    // The ring is looked up by its border width, so the test doesn't depend on where it lies among
    // the pill's layers.
    auto ring = std::find_if(layers.begin(), layers.end(), [](const auto& l) { return l->borderWidth == 2; });
    ASSERT_NE(ring, layers.end());
    // Three points out on every side: 10 - 3, 40 - 3, 90 + 6 and 22 + 6.
    EXPECT_EQ((*ring)->frame(), CGRect(7, 37, 96, 28));
    EXPECT_EQ((*ring)->borderColor, toColor(Theme::palette().text));
}

TEST_F(SkinTest, DOVARRailBlocksFadeAndBreathe) {
    Theme::setPalette(*Palette::find("Horizon"));
    DOVARConsoleView view(CGRect(0, 0, 200, 400));
    auto& skin = DOVARSkin::shared();
    DOVARConsoleView::Tone blue{Color::rgb255(0, 0, 255), std::nullopt};
    DOVARConsoleView::Tone red{Color::rgb255(255, 0, 0), std::nullopt};
    // Sublayers are appended, so the last one belongs to the latest railBox call. It has to be
    // fetched again after a call, as the older blocks stay in the list.
    auto last = [&] { return view.layer()->sublayers().back(); };

    skin.railBox(view, CGRect(0, 0, 84, 60), blue, "R.A");
    EXPECT_TRUE(last()->animationKeys().empty());  // first drawing
    auto g = std::dynamic_pointer_cast<GradientLayer>(last());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->colors, (std::vector<Color>{blue.colour.blendedOr(0.09, Color::white()),
                                             blue.colour.blendedOr(0.08, Color::black())}));
    // The colours are remembered under the block's key. The next drawing with that key compares
    // against them, and this decides whether it fades.
    EXPECT_EQ(view.lastTone["R.A"], g->colors);
    skin.railBox(view, CGRect(0, 0, 84, 60), blue, "R.A");
    EXPECT_TRUE(last()->animationKeys().empty());  // same colours again
    skin.railBox(view, CGRect(0, 0, 84, 60), red, "R.A");
    EXPECT_EQ(last()->animationKeys(), (std::vector<std::string>{"fade"}));

    DOVARConsoleView::Tone breathing{blue.colour, DOVARConsoleView::Tone::Breathe{red.colour, 4}};
    skin.railBox(view, CGRect(0, 0, 84, 60), breathing, "R.A");
    // The base colour goes from red back to blue here, yet the list holds only the breathing: it
    // takes the place of the fade.
    EXPECT_EQ(last()->animationKeys(), (std::vector<std::string>{"breathe"}));
    MotionPreference::setReduceMotion(true);
    // A new key has no remembered colours, so the red block is drawn first to give it some.
    // Without it the next call would be a first drawing and have no animation at all.
    skin.railBox(view, CGRect(0, 0, 84, 60), red, "R.B");
    skin.railBox(view, CGRect(0, 0, 84, 60), breathing, "R.B");
    EXPECT_EQ(last()->animationKeys(), (std::vector<std::string>{"fade"}));  // fades like any other block
}

TEST_F(SkinTest, LegendsSitInTheirBlocks) {
    Theme::setPalette(*Palette::find("Slate"));
    DOVARConsoleView view(CGRect(0, 0, 200, 200));
    DOVARConsoleView::Tone tone{toColor(Theme::palette().band), std::nullopt};
    DOVARSkin::shared().railLegend(view, "alpha", CGRect(0, 64, 84, 60), tone, true);
    DOVARSkin::shared().railLegend(view, "alpha", CGRect(0, 64, 84, 60), tone, false);
    auto labels = texts(view);
    ASSERT_EQ(labels.size(), 2u);
    // The last argument picks the side. With true the text starts 6 points from the left edge;
    // with false it ends 6 points from the right one, as 4 + 74 = 78 and 84 - 78 = 6. In both
    // cases the label stops 4 points before the block's end, 104 + 16 = 120 against 124.
    EXPECT_EQ(labels[0]->frame(), CGRect(6, 104, 74, 16));
    EXPECT_EQ(labels[0]->alignmentMode, TextAlignment::left);
    EXPECT_EQ(labels[1]->frame(), CGRect(4, 104, 74, 16));
    EXPECT_EQ(labels[1]->alignmentMode, TextAlignment::right);
    EXPECT_EQ(shown(*labels[0]), "ALPHA");

    Theme::setPalette(Palette::scannerRed());
    DOVARConsoleView dash(CGRect(0, 0, 200, 200));
    DOVARConsoleView::Tone breathing{tone.colour, DOVARConsoleView::Tone::Breathe{tone.colour, 2}};
    DASHSkin::shared().railLegend(dash, "gamma", CGRect(0, 64, 84, 60), breathing, true);
    const auto& layers = dash.layer()->sublayers();
    ASSERT_EQ(layers.size(), 4u);  // the label and three lamps
    auto* label = dynamic_cast<TextLayer*>(layers[0].get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->alignmentMode, TextAlignment::center);  // mirrored or not
    EXPECT_EQ(label->attributedString->runs()[0].attributes.color, DASHSkin::amber());
    EXPECT_EQ(label->shadowOpacity, 0.7);
    EXPECT_EQ(layers[1]->backgroundColor, toColor(DASHStyle::lampGreen));
    EXPECT_EQ(layers[1]->shadowOpacity, 0.9);
    // The second lamp is dark: its yellow is blended four fifths of the way to black, while the
    // first has its full colour and a glow.
    EXPECT_EQ(layers[2]->backgroundColor, toColor(DASHStyle::lampYellow).blendedOr(0.8, Color::black()));
    EXPECT_EQ(layers[3]->frame(), CGRect(51, 72, 10, 4));
}

TEST_F(SkinTest, DASHPillsTakeButtonColours) {
    Theme::setPalette(Palette::scannerRed());
    DOVARConsoleView view(CGRect(0, 0, 200, 100));
    // The colour passed in only selects one of the skin's button colours. The palette's primary
    // comes out as red, here dimmed towards the piano colour because the pill is unlit.
    auto unlit = DASHSkin::shared().pill(view, "stop", CGRect(0, 0, 90, 22), toColor(Theme::palette().primary), false);
    EXPECT_EQ(unlit->backgroundColor, DASHSkin::red().blendedOr(0.55, DASHSkin::piano()));
    EXPECT_EQ(unlit->shadowOpacity, 0);
    EXPECT_EQ(unlit->cornerRadius, 6);
    auto labels = texts(view);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->attributedString->runs()[0].attributes.color, Color::black().withAlpha(0.8));
    // A mostly blue colour that is no button colour itself is replaced by the blue one, and the
    // glow follows the replacement.
    auto lit = DASHSkin::shared().pill(view, "go", CGRect(0, 30, 90, 22), Color::rgb(0.2, 0.3, 0.9), true);
    EXPECT_EQ(lit->backgroundColor, DASHSkin::buttonBlue());
    EXPECT_EQ(lit->shadowColor, DASHSkin::buttonBlue());
    EXPECT_EQ(lit->shadowOpacity, 0.55);
    EXPECT_EQ(DASHSkin::shared().focusBorder(), (std::pair<double, Color>{2.5, DASHSkin::red()}));
    EXPECT_EQ(DASHSkin::ink(Color::rgb(0.2, 0.2, 0.2)), DASHSkin::amber());
}

TEST_F(SkinTest, HeadersReturnTheirTracks) {
    Bitmap bitmap(640, 40);
    GraphicsContext ctx(bitmap, 1);
    Theme::setPalette(*Palette::find("Coral"));
    CGRect track = DOVARSkin::shared().header(ctx, CGRect(0, 0, 640, 30), "bridge", "", std::nullopt, std::nullopt);
    // The track is centred in the 30-point header: 7 + 16 + 7 = 30.
    EXPECT_EQ(track.origin.y, 7);
    EXPECT_EQ(track.height(), 16);
    EXPECT_DOUBLE_EQ(track.maxX(), 640 - 52);  // empty info
    // The title is measured with the same function, so the expected left end follows the font's
    // real width instead of a fixed number: 44 points before the title and 8 after it.
    auto titleWidth = DOVARHeader::fittedTitle("bridge", 520, 17, 12).width();
    EXPECT_DOUBLE_EQ(track.minX(), 44 + titleWidth + 8);
    // The track's fill, then a full gauge over it in the alert colour.
    EXPECT_EQ(bitmap.pixel(static_cast<int>(track.midX()), 15).hex(), toColor(DOVARHeader::track()).hex());
    // The second header is drawn over the first in the same bitmap, so the bare track had to be
    // read before this call. A value of 1.5 is more than full; the pixel just inside the track's
    // right end shows that the gauge reaches it.
    DOVARSkin::shared().header(ctx, CGRect(0, 0, 640, 30), "bridge", "", 1.5, std::nullopt);
    EXPECT_EQ(bitmap.pixel(static_cast<int>(track.maxX()) - 1, 15).hex(), toColor(Theme::palette().alert).hex());

    Theme::setPalette(Palette::scannerRed());
    CGRect dash = DASHSkin::shared().header(ctx, CGRect(0, 0, 640, 30), "bridge", "cpu 42%", 0.7, CGRect(604, 7, 26, 16));
    EXPECT_EQ(dash.origin.y, 25);
    EXPECT_EQ(dash.height(), 2);
    EXPECT_LT(dash.maxX(), 604 - 8 - 12);  // the info box sits between the track and the cap
    // The track covers y 25 to 27, so row 26 lies inside it. At 0.7 the gauge covers the left
    // part, which is why the sample is taken next to minX.
    EXPECT_EQ(bitmap.pixel(static_cast<int>(dash.minX()) + 1, 26).hex(), DASHSkin::amber().hex());
}

TEST_F(SkinTest, FittedTitleKernsWithItsSize) {
    Theme::setPalette(*Palette::find("Coral"));
    auto roomy = DOVARHeader::fittedTitle("bridge", 500, 17, 12);
    ASSERT_EQ(roomy.runs().size(), 1u);
    EXPECT_EQ(roomy.string(), "BRIDGE");
    EXPECT_EQ(roomy.runs()[0].attributes.kern, 1.3);
    EXPECT_EQ(roomy.runs()[0].attributes.color, toColor(Theme::accent(3)));
    // The title is far too long for 60 points, so the size falls to the smallest one allowed, 12,
    // and the width must still keep to the limit.
    auto tight = DOVARHeader::fittedTitle("bridge board of all agents", 60, 17, 12);
    double size = tight.runs()[0].attributes.font.pointSize();
    EXPECT_EQ(size, 12);
    // The spacing shrinks in proportion to the size: 1.3 at 17 points becomes about 0.92 at 12.
    EXPECT_DOUBLE_EQ(tight.runs()[0].attributes.kern, 12 * 1.3 / 17);
    EXPECT_LE(tight.width(), 60);
}

TEST_F(SkinTest, KitSampleInBothSkins) {
    Theme::setPalette(*Palette::find("Ember"));
    SkinGolden::KitSample kit(CGRect(0, 0, 480, 300));
    kit.build();
    // Blocks are 60 points high with 4 between them, so they start 64 apart.
    EXPECT_EQ(kit.squares, (std::vector<CGRect>{CGRect(0, 64, 84, 60), CGRect(0, 128, 84, 60), CGRect(0, 192, 84, 60)}));
    for (const char* key : {"R.ALPHA", "R.BETA", "R.GAMMA", "R.fill"}) EXPECT_TRUE(kit.lastTone.count(key)) << key;
    EXPECT_EQ(kit.layer()->backgroundColor, toColor(Theme::palette().ground));
    // The head elbow: a sheen masked by the curved outline.
    auto head = kit.layer()->sublayers().front();
    // The elbow's shape lives in the mask, not in the layer itself, so the outline is read from
    // there. The cast gives null for another kind of layer, hence the check before the path is
    // used.
    ASSERT_TRUE(head->mask());
    auto* outline = dynamic_cast<ShapeLayer*>(head->mask().get());
    ASSERT_TRUE(outline && outline->path);
    auto hasCurve = [](const Path& p) {
        for (const auto& e : p.elements())
            if (e.kind == Path::Kind::quadTo || e.kind == Path::Kind::curveTo) return true;
        return false;
    };
    EXPECT_TRUE(hasCurve(*outline->path));

    Theme::setPalette(Palette::scannerRed());
    // A second sample is built after the palette has changed, so that the first one's layers are
    // not counted among the lamps.
    SkinGolden::KitSample dash(CGRect(0, 0, 480, 300));
    dash.build();
    auto* square = dynamic_cast<ShapeLayer*>(dash.layer()->sublayers().front()->mask().get());
    ASSERT_TRUE(square && square->path);
    EXPECT_FALSE(hasCurve(*square->path));  // square-cornered elbows
    // Lamps have no name to go by here and are recognised by their size, 10 by 4.
    auto lamps = std::count_if(dash.layer()->sublayers().begin(), dash.layer()->sublayers().end(),
                               [](const auto& l) { return l->frame().size == CGSize{10, 4}; });
    EXPECT_EQ(lamps, 9);  // three per legend
}

TEST_F(SkinTest, CassetteFinish) {
    auto overlay = Theme::crtOverlay();
    EXPECT_EQ(overlay->zPosition, 1000);
    ASSERT_EQ(overlay->sublayers().size(), 2u);
    EXPECT_EQ(overlay->sublayers()[0]->name, "scanline");
    EXPECT_EQ(overlay->sublayers()[1]->name, "vignette");
    Theme::layoutCRT(*overlay, CGRect(10, 20, 300, 9));
    EXPECT_EQ(overlay->frame(), CGRect(10, 20, 300, 9));
    // The vignette's frame is in the overlay's own coordinates, so it starts at zero and not at
    // 10, 20.
    EXPECT_EQ(overlay->sublayers()[1]->frame(), CGRect(0, 0, 300, 9));
    // Layout is also what applies the cassette flag: the overlay stays hidden until it is laid out
    // again with the flag on. The scanlines get their path even while hidden.
    EXPECT_TRUE(overlay->hidden);
    auto* lines = dynamic_cast<ShapeLayer*>(overlay->sublayers()[0].get());
    ASSERT_TRUE(lines && lines->path);
    // The samples at 0.5 and 3.5 fall on lines and the one at 1.5 falls between them.
    EXPECT_TRUE(lines->path->contains({5, 0.5}));
    EXPECT_FALSE(lines->path->contains({5, 1.5}));
    EXPECT_TRUE(lines->path->contains({5, 3.5}));
    Theme::cassette = true;
    Theme::layoutCRT(*overlay, CGRect(10, 20, 300, 9));
    EXPECT_FALSE(overlay->hidden);

    AttributedString bold("Bridge", TextAttributes{Font::system(13, Font::Weight::bold), Color::white(), 0});
    Theme::cassette = false;
    EXPECT_EQ(Theme::crt(bold), bold);
    Theme::cassette = true;
    EXPECT_EQ(Theme::crt(AttributedString()), AttributedString());
    auto restyled = Theme::crt(bold);
    EXPECT_EQ(restyled.string(), "Bridge");
    const Font& f = restyled.runs()[0].attributes.font;
    // A proportional run is set one point smaller in the fixed-pitch face, and bold becomes
    // semibold.
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_EQ(f, Font::monospacedSystem(12, Font::Weight::semibold));
    // Every run glows in its own colour at 0.7; a run without a colour glows in the palette's text.
    // A fixed-pitch run keeps its face.
    AttributedString mixed = bold;
    mixed.append("ls -l", TextAttributes{Font::monospacedSystem(13)});
    auto glowing = Theme::crt(mixed);
    ASSERT_EQ(glowing.runs().size(), 2u);
    EXPECT_EQ(glowing.runs()[0].attributes.shadow, (TextShadow{{0, 0}, 3.5, Color::white().withAlpha(0.7)}));
    EXPECT_EQ(glowing.runs()[1].attributes.font, Font::monospacedSystem(13));
    // The missing colour stays missing; the palette's text colour is used for the glow alone.
    EXPECT_EQ(glowing.runs()[1].attributes.color, std::nullopt);
    EXPECT_EQ(glowing.runs()[1].attributes.shadow, (TextShadow{{0, 0}, 3.5, toColor(Theme::palette().text).withAlpha(0.7)}));

    auto layer = Layer::make();
    auto pulse = std::dynamic_pointer_cast<BasicAnimation>(Theme::pulse(12.5, *layer));
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->keyPath, "opacity");
    EXPECT_EQ(pulse->duration, 0.9);
    // The duration covers one direction only, so a full pulse out and back takes 1.8 seconds.
    EXPECT_TRUE(pulse->autoreverses);
    EXPECT_EQ(pulse->beginTime, 12.5);
}

}  // namespace
}  // namespace vorn
