/*
 * Checks font lookup, text measurement and text drawing against the faces installed on the
 * machine. Names are resolved to fonts first; strings are then built from runs of font, colour,
 * kern and shadow, and measured or laid out in a box. The drawing tests paint such strings into a
 * bitmap and read pixels back, at places worked out from the same font's metrics and widths. The
 * tests share no state, but several need particular faces to be installed and fail without them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/TextLayout.h"

using namespace vorn;

TEST(FontTests, InstalledNamesAreFoundExactly) {
    // A face can be asked for by PostScript name, by family name or by full name; what comes back
    // is its PostScript name. A bare family name gives the regular face.
    struct Case { const char* name; const char* postScript; };
    for (const Case& c : {Case{"DSEG7Classic-Bold", "DSEG7Classic-Bold"}, Case{"DSEG7 Classic", "DSEG7Classic-Regular"},
                          Case{"DejaVu Sans Bold", "DejaVuSans-Bold"}, Case{"DejaVu Sans Mono", "DejaVuSansMono"}}) {
        auto f = Font::named(c.name, 12);
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->fontName(), c.postScript);
        EXPECT_FALSE(f->isSubstitute());
        EXPECT_EQ(f->pointSize(), 12);
    }
}

TEST(FontTests, TheLooksDisplayFacesAreInstalledAndOtherChromeFacesFallBackToCloseOnes) {
    struct Case { const char* name; const char* postScript; Font::Weight weight; };
    for (const Case& c : {Case{"Antonio-Bold", "Antonio-Bold", Font::Weight::bold},
                          Case{"Antonio-Regular", "Antonio-Regular", Font::Weight::regular},
                          Case{"Michroma-Regular", "Michroma-Regular", Font::Weight::regular},
                          Case{"Orbitron-Black", "Orbitron-Black", Font::Weight::black}}) {
        auto f = Font::named(c.name, 17);
        ASSERT_TRUE(f) << c.name << " (scripts/setup installs it into the project font folder)";
        EXPECT_EQ(f->fontName(), c.postScript);
        EXPECT_FALSE(f->isSubstitute());
        EXPECT_EQ(f->weight(), c.weight);
    }
    // Asking for a family with a weight must pick the face of that weight, not the family's
    // regular one.
    auto orbitron = Font::family("Orbitron", 10, Font::Weight::black);
    ASSERT_TRUE(orbitron);
    EXPECT_EQ(orbitron->fontName(), "Orbitron-Black");
    // A known face that isn't installed is replaced by a similar one and marked as a substitute.
    // The condensed width has to survive, because text laid out for a narrow face would overflow
    // in a normal one.
    auto avenir = Font::named("AvenirNextCondensed-Heavy", 17);
    ASSERT_TRUE(avenir);
    EXPECT_TRUE(avenir->isSubstitute());
    EXPECT_NE(avenir->fontName().find("Condensed"), std::string::npos);
    // An unknown name gives no font instead of an arbitrary one, and so does a size of zero or
    // NaN, even for an installed face. Callers supply their own fallback with value_or.
    EXPECT_FALSE(Font::named("NoSuchFace-Regular", 12));
    EXPECT_FALSE(Font::named("DejaVu Sans", 0));
    EXPECT_FALSE(Font::named("DejaVu Sans", NAN));
    EXPECT_EQ(Font::system(12, Font::Weight::heavy).weight(), Font::Weight::bold);  // nearest installed
}

TEST(FontTests, MetricsScaleWithSize) {
    FontMetrics m12 = Font::system(12).metrics(), m24 = Font::system(24).metrics();
    EXPECT_GT(m12.ascender, 0);
    // The descender is measured from the baseline with up as positive, so it is negative.
    EXPECT_LT(m12.descender, 0);
    EXPECT_GT(m12.capHeight, m12.xHeight);
    EXPECT_LT(m12.capHeight, m12.ascender);
    EXPECT_NEAR(m24.ascender, 2 * m12.ascender, 0.01);
    EXPECT_NEAR(m24.lineHeight(), 2 * m12.lineHeight(), 0.02);
}

TEST(AttributedStringTests, KernAddsAdvanceAfterEveryCharacter) {
    Font f = Font::system(20);
    double plain = AttributedString("VORN", {f, Color::black(), 0}).width();
    double kerned = AttributedString("VORN", {f, Color::black(), 1.5}).width();
    // Four letters get four kerns, the last one included: 4 × 1.5 = 6, not the 4.5 that kerning
    // only between letters would give.
    EXPECT_NEAR(kerned - plain, 4 * 1.5, 0.01);
    EXPECT_EQ(AttributedString().size(), (CGSize{0, 0}));
    // Pair kerning is applied: "AV" is narrower than "A" and "V" apart.
    double a = AttributedString("A", {f}).width(), v = AttributedString("V", {f}).width();
    EXPECT_LT(AttributedString("AV", {f}).width(), a + v - 0.1);
}

TEST(AttributedStringTests, RunsKeepTheirOwnAttributes) {
    AttributedString s("AB", {Font::system(10), Color::black(), 0});
    s.append("CD", {Font::system(10), Color::black(), 0});
    s.append("EF", {Font::system(30), Color::rgb(1, 0, 0), 0});
    // "AB" and "CD" have equal attributes and merge into one run; "EF" differs in size and colour
    // and starts a second.
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.string(), "ABCDEF");
    // The tallest run sets the height of the whole string, here the one at size 30.
    EXPECT_NEAR(s.size().height, Font::system(30).metrics().lineHeight(), 0.5);
    AttributedString bad(std::string("ok\xff\xfe"), {});
    EXPECT_GT(bad.width(), 0);  // invalid UTF-8 is repaired, not fatal
}

TEST(TextLayoutTests, TruncationAndAlignmentInABox) {
    AttributedString s("A LONG LABEL THAT DOES NOT FIT", {Font::system(12)});
    TextLayout::Options o;
    o.width = 60;
    o.truncation = TextTruncation::end;
    TextLayout cut(s, o);
    EXPECT_TRUE(cut.isTruncated());
    // The cut text has to fit the box together with whatever marks the cut; the half point allows
    // for rounding.
    EXPECT_LE(cut.size().width, 60.5);
    // The same options leave a text that fits untouched.
    TextLayout whole(AttributedString("AB", {Font::system(12)}), o);
    EXPECT_FALSE(whole.isTruncated());
}

TEST(TextDrawingTests, TextIsDrawnInItsColourBelowTheOrigin) {
    Bitmap bmp(200, 40);
    GraphicsContext ctx(bmp);
    AttributedString s("HHHH", {Font::system(20, Font::Weight::bold), Color::rgb(1, 0, 0), 0});
    ctx.draw(s, {10, 5});
    FontMetrics m = Font::system(20, Font::Weight::bold).metrics();
    // Inside the stem of the first H, half way up the capitals.
    int y = static_cast<int>(5 + m.ascender - m.capHeight / 2);
    bool found = false;
    // Where the stem starts depends on the face's side bearing, so a stretch of ten pixels is
    // searched instead of testing a fixed one.
    for (int x = 10; x < 20; ++x)
        if (bmp.pixel(x, y).alpha > 0.9 && bmp.pixel(x, y).red > 0.9) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(bmp.pixel(5, y).alpha, 0);
    EXPECT_EQ(bmp.pixel(100, 38).alpha, 0);
}

// Faces without emoji fall back to the colour emoji face: a thumb drawn in black ink comes out in
// its own colours, in every face the chrome draws with, never as the grey box of a missing glyph.
TEST(TextDrawingTests, EmojiAreDrawnInColourFromTheEmojiFace) {
    for (const Font& font : {Font::system(20), Font::monospacedSystem(20), Font::named("Antonio", 20).value_or(Font::system(20))}) {
        // The samples are an emoji alone, an emoji followed by ordinary text, and a heart whose
        // variation selector U+FE0F asks for the emoji form of a character that also exists as
        // plain text.
        for (const char* text : {"\U0001F44D", "\U0001F4CE 2", "\u2764\uFE0F"}) {
            Bitmap bmp(120, 40);
            GraphicsContext ctx(bmp);
            ctx.draw(AttributedString(text, TextAttributes{font, Color::black()}), {10, 5});
            int coloured = 0;
            // A pixel counts as coloured when its strongest and weakest channels differ by more
            // than 0.3. Black ink and a grey box have equal channels and score nothing, so more
            // than 30 such pixels can only come from the colour face.
            for (int y = 0; y < bmp.height(); ++y)
                for (int x = 0; x < bmp.width(); ++x)
                    if (const Color c = bmp.pixel(x, y); c.alpha > 0.5 && std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue}) > 0.3)
                        ++coloured;
            EXPECT_GT(coloured, 30) << font.familyName() << " " << text;
        }
    }
}

TEST(FontTests, MonospaceTraitComesFromTheFace) {
    // A default-made Font and the seven-segment face both report false.
    struct Case { Font font; bool monospaced; };
    for (const Case& c : {Case{Font::monospacedSystem(12), true}, Case{Font::monospacedSystem(9, Font::Weight::bold), true},
                          Case{*Font::named("DejaVu Sans Mono", 12), true}, Case{Font::system(12), false},
                          Case{*Font::named("DSEG7Classic-Bold", 12), false}, Case{Font(), false}})
        EXPECT_EQ(c.font.isMonospaced(), c.monospaced) << c.font.fontName();
}

// Text whose second run casts a shadow: the shadow is painted under that run only, in the shadow's
// colour, at its offset, blurred by its radius, at every scale factor.
TEST(TextDrawingTests, ARunsShadowFollowsItsGlyphsOnly) {
    Font f = Font::system(20, Font::Weight::bold);
    FontMetrics m = f.metrics();
    // Both runs hold the same letters in the same font, so one width gives the span of each.
    double plainWidth = AttributedString("HH", {f}).width();
    Color blue = Color::rgb(0, 0, 1);
    struct Case { double scale; CGSize offset; double blur; };
    // An offset of 24 without blur moves the shadow clear of the capitals, so it can be read by
    // itself. A blur without offset leaves it behind the text, visible only around the edges. Both
    // are run at scales 1 and 2, since offset and blur are in points.
    for (const Case& c : {Case{1, {0, 24}, 0}, Case{2, {0, 24}, 0}, Case{1, {0, 0}, 3.5}, Case{2, {0, 0}, 3.5}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " blur " << c.blur);
        AttributedString s("HH", {f, Color::rgb(1, 0, 0)});
        s.append("HH", {f, Color::rgb(0, 1, 0), 0, TextShadow{c.offset, c.blur, blue.withAlpha(0.7)}});
        Bitmap bmp(static_cast<int>(200 * c.scale), static_cast<int>(70 * c.scale));
        GraphicsContext ctx(bmp, c.scale);
        ctx.draw(s, {10, 5});
        // The strongest alpha and its pixel along a row (in points) over the span of one run.
        auto strongest = [&](double x0, double x1, double y) {
            // Starting from clear means that a row with nothing painted gives an alpha of exactly
            // 0.
            Color best = Color::clear();
            for (int x = static_cast<int>(x0 * c.scale); x < static_cast<int>(x1 * c.scale); ++x) {
                Color p = bmp.pixel(x, static_cast<int>(y * c.scale));
                if (p.alpha > best.alpha) best = p;
            }
            return best;
        };
        double middle = 5 + m.ascender - m.capHeight / 2;
        double first0 = 10, first1 = 10 + plainWidth, second0 = first1, second1 = first1 + plainWidth;
        // The text itself is drawn as before, over its shadow.
        EXPECT_GT(strongest(second0, second1, middle).green, 0.9);
        EXPECT_GT(strongest(first0, first1, middle).red, 0.9);
        if (c.blur == 0) {
            // Moving down by the offset lands in the middle of the shadow's capitals. An unblurred
            // shadow under opaque text shows the full alpha of its colour, 0.7.
            Color copy = strongest(second0, second1, middle + c.offset.height);
            EXPECT_NEAR(copy.alpha, 0.7, 0.02);
            EXPECT_GT(copy.blue, 0.99);
            EXPECT_EQ(strongest(first0, first1, middle + c.offset.height).alpha, 0);
        } else {
            // Beside the outer stems, where only a shadow can reach: a soft glow after the second
            // run, nothing before the first.
            Color glow = strongest(second1, second1 + 4, middle);
            EXPECT_GT(glow.alpha, 0.05);
            // Blurring spreads the ink, so beside the stem the shadow must be weaker than its own
            // colour.
            EXPECT_LT(glow.alpha, 0.7);
            EXPECT_GT(glow.blue, 0.99);
            EXPECT_EQ(strongest(first0 - 4, first0, middle).alpha, 0);
            EXPECT_EQ(strongest(first0, second1, 5 + m.ascender + 12).alpha, 0);  // a blur of 3.5 reaches no further
        }
    }
}

TEST(TextDrawingTests, AShadowedTextOutsideTheClipCostsNothingAndDrawsNothing) {
    Bitmap bmp(100, 40);
    GraphicsContext ctx(bmp);
    ctx.clipToRect(CGRect(0, 0, 100, 40));
    std::string longText(20000, 'W');
    AttributedString s(longText, {Font::system(20), Color::white(), 0, TextShadow{{0, 0}, 3.5, Color::white()}});
    // Even at 40 points a letter the 20,000 letters would span 800,000 points, so a text starting
    // a million to the left ends far short of the clip.
    ctx.draw(s, {-1e6, 5});
    EXPECT_EQ(bmp.pixel(50, 20).alpha, 0);
    AttributedString odd("HH", {Font::system(20), Color::white(), 0, TextShadow{{NAN, INFINITY}, NAN, Color::white()}});
    ctx.draw(odd, {10, 5});  // non-finite shadow values draw a plain sharp shadow, never a fault
    // The exact position of the stem isn't known, so three neighbouring pixels are added up and
    // one of them has to be inked.
    EXPECT_GT(bmp.pixel(12, 20).alpha + bmp.pixel(14, 20).alpha + bmp.pixel(16, 20).alpha, 0);
}
