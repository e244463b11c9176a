#include <gtest/gtest.h>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/TextLayout.h"

using namespace vorn;

TEST(FontTests, InstalledNamesAreFoundExactly) {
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

TEST(FontTests, ChromeDisplayFacesFallBackToCloseInstalledFaces) {
    auto antonio = Font::named("Antonio-Bold", 17);
    ASSERT_TRUE(antonio);
    EXPECT_TRUE(antonio->isSubstitute());
    EXPECT_EQ(antonio->weight(), Font::Weight::bold);
    EXPECT_NE(antonio->fontName().find("Condensed"), std::string::npos);
    auto orbitron = Font::family("Orbitron", 10, Font::Weight::black);
    ASSERT_TRUE(orbitron);
    EXPECT_TRUE(orbitron->isSubstitute());
    EXPECT_FALSE(Font::named("NoSuchFace-Regular", 12));
    EXPECT_FALSE(Font::named("DejaVu Sans", 0));
    EXPECT_FALSE(Font::named("DejaVu Sans", NAN));
    EXPECT_EQ(Font::system(12, Font::Weight::heavy).weight(), Font::Weight::bold);  // nearest installed
}

TEST(FontTests, MetricsScaleWithSize) {
    FontMetrics m12 = Font::system(12).metrics(), m24 = Font::system(24).metrics();
    EXPECT_GT(m12.ascender, 0);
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
    EXPECT_NEAR(kerned - plain, 4 * 1.5, 0.01);
    EXPECT_EQ(AttributedString().size(), (Size{0, 0}));
    // Pair kerning is applied: "AV" is narrower than "A" and "V" apart.
    double a = AttributedString("A", {f}).width(), v = AttributedString("V", {f}).width();
    EXPECT_LT(AttributedString("AV", {f}).width(), a + v - 0.1);
}

TEST(AttributedStringTests, RunsKeepTheirOwnAttributes) {
    AttributedString s("AB", {Font::system(10), Color::black(), 0});
    s.append("CD", {Font::system(10), Color::black(), 0});
    s.append("EF", {Font::system(30), Color::rgb(1, 0, 0), 0});
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.string(), "ABCDEF");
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
    EXPECT_LE(cut.size().width, 60.5);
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
    for (int x = 10; x < 20; ++x)
        if (bmp.pixel(x, y).alpha > 0.9 && bmp.pixel(x, y).red > 0.9) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(bmp.pixel(5, y).alpha, 0);
    EXPECT_EQ(bmp.pixel(100, 38).alpha, 0);
}
