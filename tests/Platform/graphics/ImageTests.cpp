#include <gtest/gtest.h>

#include <string>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "support/TestSupport.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

using namespace vorn;

namespace {
Bitmap twoColour() {
    Bitmap b(8, 4);
    GraphicsContext ctx(b);
    ctx.setFillColor(Color::rgb255(210, 37, 22));
    ctx.fill(CGRect(0, 0, 4, 4));
    ctx.setFillColor(Color::rgb255(45, 74, 214, 0.5));
    ctx.fill(CGRect(4, 0, 4, 4));
    return b;
}
}  // namespace

TEST(ImageTests, PNGRoundTripKeepsColoursAndAlpha) {
    test::TempDir dir;
    ASSERT_TRUE(twoColour().writePNG(dir / "two.png"));
    auto img = Image::load(dir / "two.png");
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->size(), (CGSize{8, 4}));
    EXPECT_EQ(img->bitmap().pixel(1, 1).hex(), "#D22516FF");
    Color half = img->bitmap().pixel(6, 1);
    EXPECT_NEAR(half.alpha, 0.5, 0.01);
    EXPECT_NEAR(half.blue, 214 / 255.0, 0.02);
}

TEST(ImageTests, JPEGDecodes) {
    unsigned char rgb[16 * 16 * 3];
    for (int i = 0; i < 16 * 16; ++i) { rgb[i * 3] = 20; rgb[i * 3 + 1] = 200; rgb[i * 3 + 2] = 40; }
    std::string jpeg;
    stbi_write_jpg_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                           &jpeg, 16, 16, 3, rgb, 95);
    auto img = Image::decode(jpeg);
    ASSERT_TRUE(img) << img.error();
    Color c = img->bitmap().pixel(8, 8);
    EXPECT_NEAR(c.green, 200 / 255.0, 0.03);
    EXPECT_NEAR(c.alpha, 1, 1e-9);
}

TEST(ImageTests, BadDataIsARefusalNeverACrash) {
    auto png = twoColour().pngData();
    ASSERT_TRUE(png);
    for (const std::string& bad : {std::string(), std::string("not an image"), png->substr(0, 40), png->substr(0, png->size() / 2)}) {
        auto img = Image::decode(bad);
        EXPECT_FALSE(img) << bad.size();
        if (!img) {
            EXPECT_FALSE(img.error().empty());
        }
    }
    // A GIF header of a few bytes that claims 11008 x 14432 pixels: refused before anything is allocated.
    const std::string claim("GIF89a\x00\x2b\x60\x38\x00\x70\x70\x38\x39\x61\x00\x00\x60\x39\x00\x70\xd2\x00\x00\xbc"
                            "\x0a\xd2\x00\x00\x0a", 31);
    auto huge = Image::decode(claim);
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().find("too large"), std::string::npos) << huge.error();
    // A 73-byte JPEG whose Huffman table claims 545 codes: refused, never built past the table's end.
    const std::string longTable(
        "\xff\xd8\xff\xe4\x00\x10\xff\xff\xff\xff\x00\x00\x2b\x01\x01\x3d\x00\x00\x00\x00\x00\x01\x1a\x01"
        "\x01\x26\x01\x01\x01\x01\x01\x01\x2c\x01\x01\xff\xc4\x00\x03\x01\x13\x01\x01\x01\x2c\x01\x01\xff"
        "\xc4\x00\x03\x01\x13\x01\x01\x01\x01\x01\x01\x01\x01\x00\x01\x01\x01\x01\xff\xff\xff\xff\xff\xff"
        "\xff",
        73);
    auto tooLong = Image::decode(longTable);
    ASSERT_FALSE(tooLong);
    EXPECT_NE(tooLong.error().find("Huffman table"), std::string::npos) << tooLong.error();
    auto missing = Image::load("/nonexistent/vorn.png");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("/nonexistent/vorn.png"), std::string::npos);
}

TEST(ImageTests, ScalingKeepsPointsAndUsesTheScale) {
    Image img(twoColour());
    Image big = img.scaled({16, 8}, 2);
    EXPECT_EQ(big.bitmap().width(), 32);
    EXPECT_EQ(big.size(), (CGSize{16, 8}));
    EXPECT_EQ(big.bitmap().pixel(2, 8).hex(), "#D22516FF");
}
