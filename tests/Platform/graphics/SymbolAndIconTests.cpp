/*
 * Checks that built-in symbols and placeholder app icons come out as plausible pictures, by
 * sampling pixels and measuring ink instead of comparing with stored images. Symbol lookups return
 * either an image or an error text, so each result is tested before its bitmap is read.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/PlaceholderIcon.h"
#include "Platform/graphics/SystemSymbols.h"

using namespace vorn;

namespace {
// Share of the pixels with some ink.
double coverage(const Bitmap& b) {
    // Each comparison adds 0 or 1, so faint edge pixels count as empty. The bitmap must have at
    // least one pixel, as the area is the divisor.
    int inked = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) inked += b.pixel(x, y).alpha > 0.5;
    return double(inked) / (b.width() * b.height());
}
}  // namespace

TEST(SystemSymbolsTests, EveryBuiltInGlyphDrawsInsideItsBox) {
    for (const char* name : {"mic.fill", "gearshape", "questionmark", "ellipsis", "circle", "bubble.left.fill", "xmark"})
        EXPECT_TRUE(SystemSymbols::exists(name)) << name;
    for (const std::string& name : SystemSymbols::names()) {
        auto img = SystemSymbols::image(name, 24, Color::rgb(1, 0, 0));
        ASSERT_TRUE(img) << name;
        EXPECT_EQ(img->size(), (Size{24, 24}));
        // Coverage is a ratio, so these limits hold whatever pixel density the image was drawn at.
        double c = coverage(img->bitmap());
        EXPECT_GT(c, 0.02) << name;  // something is drawn
        EXPECT_LT(c, 0.8) << name;   // and it is a glyph, not a block
    }
}

TEST(SystemSymbolsTests, FilledGlyphsAreFilledAndHolesStayOpen) {
    auto fill = SystemSymbols::image("circle.fill", 24, Color::black(), 1);
    auto ring = SystemSymbols::image("circle", 24, Color::black(), 1);
    auto gear = SystemSymbols::image("gearshape.fill", 24, Color::black(), 1);
    ASSERT_TRUE(fill && ring && gear);
    // Pixel (12, 12) is at the centre of a 24 by 24 picture: inked in the disc, wholly clear in
    // the ring.
    EXPECT_GT(fill->bitmap().pixel(12, 12).alpha, 0.9);
    EXPECT_EQ(ring->bitmap().pixel(12, 12).alpha, 0);
    EXPECT_LT(gear->bitmap().pixel(11, 11).alpha, 0.1);  // the hole
    EXPECT_GT(gear->bitmap().pixel(12, 5).alpha, 0.9);   // the body
}

TEST(SystemSymbolsTests, UnknownNamesArePlainRefusals) {
    auto img = SystemSymbols::image("no.such.thing", 24);
    ASSERT_FALSE(img);
    EXPECT_EQ(img.error(), "no such symbol: no.such.thing");
    Bitmap b(10, 10);
    GraphicsContext ctx(b);
    // Drawing reports failure through its bool alone, with no error text.
    EXPECT_FALSE(SystemSymbols::draw(ctx, "", Rect(0, 0, 10, 10), Color::black()));
}

TEST(PlaceholderIconTests, StableColourPerNameAndTheFirstLetter) {
    Image a = placeholderAppIcon("Ghostty", 64, 1), again = placeholderAppIcon("Ghostty", 64, 1);
    Image b = placeholderAppIcon("Zed", 64, 1);
    EXPECT_EQ(a.size(), (Size{64, 64}));
    // Column 10 is inside the tile but left of the columns searched for the letter, so this
    // compares background colours.
    EXPECT_EQ(a.bitmap().pixel(10, 32), again.bitmap().pixel(10, 32));
    EXPECT_NE(a.bitmap().pixel(10, 32).hex(), b.bitmap().pixel(10, 32).hex());
    EXPECT_EQ(a.bitmap().pixel(1, 1).alpha, 0);  // rounded, inset tile
    // A white letter in the middle.
    bool white = false;
    // One fully opaque white pixel in the middle row is enough, as where the strokes fall depends
    // on the font.
    for (int x = 20; x < 44; ++x) white |= a.bitmap().pixel(x, 32).hex() == "#FFFFFFFF";
    EXPECT_TRUE(white);
    EXPECT_EQ(placeholderAppIcon("", 32).size(), (Size{32, 32}));  // no letter: "?"
}
