/*
 * Checks that pictures are decoded to the right size, colours, alpha and upright orientation, and
 * that damaged or oversized data comes back as an error. Most fixtures are made in memory: pixels
 * are encoded as PNG, JPEG, WebP or HEIC, decoded through Image and probed, with tolerances where
 * the format is lossy or alpha rounds the colour. The EXIF tests first check reading the tag, then
 * turning a grid, and then both together in a decoded JPEG.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <libheif/heif.h>
#include <webp/encode.h>

#include "Platform/graphics/ExifOrientation.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "support/ExifJpeg.h"
#include "support/TestSupport.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

using namespace vorn;

namespace {
Bitmap twoColour() {
    // The left half is opaque and the right half 50% transparent, so one picture covers both exact
    // colours and alpha.
    Bitmap b(8, 4);
    GraphicsContext ctx(b);
    ctx.setFillColor(Color::rgb255(210, 37, 22));
    ctx.fill(CGRect(0, 0, 4, 4));
    ctx.setFillColor(Color::rgb255(45, 74, 214, 0.5));
    ctx.fill(CGRect(4, 0, 4, 4));
    return b;
}

// The encoder hands over its output in pieces, so each piece is appended to the string passed as
// context.
void appendTo(void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); }

// A 16 × 8 JPEG, black on its left half and white on its right, stored with `orientation` (none: no
// Exif segment) in the byte order given.
std::string sidewaysJpeg(std::optional<int> orientation, bool bigEndian = false) {
    unsigned char grey[16 * 8];
    // i % 16 is the column, so each row is 8 black and then 8 white pixels. The edge falls on the
    // border of JPEG's 8 × 8 blocks and stays sharp after compression.
    for (int i = 0; i < 16 * 8; ++i) grey[i] = i % 16 < 8 ? 0 : 255;
    std::string jpeg;
    stbi_write_jpg_to_func(appendTo, &jpeg, 16, 8, 1, grey, 95);
    return orientation ? test::withOrientation(jpeg, *orientation, bigEndian) : jpeg;
}
}  // namespace

TEST(ImageTests, PNGRoundTripKeepsColoursAndAlpha) {
    test::TempDir dir;
    ASSERT_TRUE(twoColour().writePNG(dir / "two.png"));
    auto img = Image::load(dir / "two.png");
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->size(), (CGSize{8, 4}));
    EXPECT_EQ(img->bitmap().pixel(1, 1).hex(), "#D22516FF");
    // Half-transparent colours lose a little in 8-bit storage, so this pixel is compared with
    // tolerances and the opaque one exactly.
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
    // JPEG stores no alpha, so decoded pixels must be fully opaque.
    EXPECT_NEAR(c.alpha, 1, 1e-9);
}

TEST(ImageTests, BadDataIsARefusalNeverACrash) {
    auto png = twoColour().pngData();
    ASSERT_TRUE(png);
    // The inputs are nothing at all, plain text, a PNG cut just after its header (the signature
    // and header chunk take 33 bytes), and one cut halfway through the file.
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
    // The decoder skips FF fill bytes before the start-of-image marker too, so the same file behind
    // them is just as much a JPEG; sizing it reads the same tables as decoding it.
    for (const std::string& jpeg : {longTable, std::string("\xff\xff", 2) + longTable}) {
        auto tooLong = Image::decode(jpeg);
        ASSERT_FALSE(tooLong);
        EXPECT_NE(tooLong.error().find("Huffman table"), std::string::npos) << tooLong.error();
        EXPECT_FALSE(Image::pixelSize(jpeg));
    }
    auto missing = Image::load("/nonexistent/vorn.png");
    ASSERT_FALSE(missing);
    // A load error has to name the path, so that the message says which file was meant.
    EXPECT_NE(missing.error().find("/nonexistent/vorn.png"), std::string::npos);
}

TEST(ImageTests, ScalingKeepsPointsAndUsesTheScale) {
    Image img(twoColour());
    // The target is 16 × 8 points at scale 2, so the bitmap has 32 × 16 pixels while size() still
    // answers in points.
    Image big = img.scaled({16, 8}, 2);
    EXPECT_EQ(big.bitmap().width(), 32);
    EXPECT_EQ(big.size(), (CGSize{16, 8}));
    EXPECT_EQ(big.bitmap().pixel(2, 8).hex(), "#D22516FF");
}

// EXIF orientation: read from either byte order, past other tags and segments; anything malformed
// reads as upright.
TEST(ImageTests, ExifOrientationIsReadOrTakenAsUpright) {
    // Values outside 1 to 8 count as upright, like a missing tag. The XMP case puts a second APP1
    // segment in front: its length of 6 counts the two length bytes and "http", and the JPEG that
    // follows drops its own two-byte start marker.
    struct Case {
        const char* name;
        std::string bytes;
        int orientation;
    } cases[] = {
        {"no Exif segment", sidewaysJpeg(std::nullopt), 1},
        {"little-endian 6", sidewaysJpeg(6), 6},
        {"big-endian 8", sidewaysJpeg(8, true), 8},
        {"out of range 9", sidewaysJpeg(9), 1},
        {"not a JPEG", "GIF89a" + std::string(30, '\0'), 1},
        {"cut inside the Exif segment", sidewaysJpeg(6).substr(0, 30), 1},
        {"an XMP segment before the Exif one", std::string("\xFF\xD8\xFF\xE1\x00\x06http", 10) + sidewaysJpeg(3).substr(2), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(ExifOrientation::read(c.bytes), c.orientation) << c.name;
}

// Each orientation turns the stored grid as a camera means it; a 3 × 2 grid with one marked corner.
TEST(ImageTests, OrientedTurnsEveryExifCase) {
    Bitmap grid(3, 2);
    grid.fill(Color::white());
    GraphicsContext ctx(grid);
    ctx.setFillColor(Color::black());
    ctx.fill(CGRect(0, 0, 1, 1));  // the stored top-left pixel
    const Image stored(grid, 1);
    struct Case {
        int orientation;
        // Orientations 5 to 8 swap width and height. Under 6, a quarter turn clockwise, the
        // top-left pixel ends at the top right, (1, 0) of a 2 × 3 picture; under 8 it ends at the
        // bottom left, (0, 2).
        int w, h, x, y;  // where the stored top-left pixel ends up
    } cases[] = {{1, 3, 2, 0, 0}, {2, 3, 2, 2, 0}, {3, 3, 2, 2, 1}, {4, 3, 2, 0, 1},
                 {5, 2, 3, 0, 0}, {6, 2, 3, 1, 0}, {7, 2, 3, 1, 2}, {8, 2, 3, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const Image up = stored.oriented(c.orientation);
        ASSERT_EQ(up.bitmap().width(), c.w);
        ASSERT_EQ(up.bitmap().height(), c.h);
        // Every pixel is compared, so a wrong copy of the other five would show too.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(up.bitmap().pixel(x, y).hex(), x == c.x && y == c.y ? "#000000FF" : "#FFFFFFFF") << x << "," << y;
    }
}

TEST(ImageTests, AJpegStoredSidewaysDecodesUpright) {
    const std::string jpeg = sidewaysJpeg(6);
    auto img = Image::decode(jpeg);
    ASSERT_TRUE(img) << img.error();
    ASSERT_EQ(img->bitmap().width(), 8);
    ASSERT_EQ(img->bitmap().height(), 16);
    // Black and white now meet at row 8, and rows 2 and 13 are well clear of it.
    EXPECT_LT(img->bitmap().pixel(4, 2).luma(), 0.1) << "the stored left half is on top after a quarter turn clockwise";
    EXPECT_GT(img->bitmap().pixel(4, 13).luma(), 0.9);
    EXPECT_EQ(Image::pixelSize(jpeg), (CGSize{8, 16})) << "the header's size is upright too";
    EXPECT_EQ(Image::pixelSize(sidewaysJpeg(std::nullopt)), (CGSize{16, 8}));
}

TEST(ImageTests, WebPDecodesWithItsAlpha) {
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128};  // 2 × 1: red, then half-transparent blue
    uint8_t* out = nullptr;
    // The 8 is the row stride in bytes: two pixels of four bytes.
    const size_t size = WebPEncodeLosslessRGBA(rgba, 2, 1, 8, &out);
    ASSERT_GT(size, 0u);
    const std::string webp(reinterpret_cast<char*>(out), size);
    // The buffer belongs to libwebp and has to go back through WebPFree, after its bytes have been
    // copied into the string.
    WebPFree(out);
    auto img = Image::decode(webp);
    ASSERT_TRUE(img) << img.error();
    ASSERT_EQ(img->bitmap().width(), 2);
    ASSERT_EQ(img->bitmap().height(), 1);
    EXPECT_EQ(img->bitmap().pixel(0, 0).hex(), "#FF0000FF");
    const Color blue = img->bitmap().pixel(1, 0);
    EXPECT_NEAR(blue.blue, 1, 0.02);
    EXPECT_NEAR(blue.alpha, 128 / 255.0, 0.01);
    EXPECT_EQ(Image::pixelSize(webp), (CGSize{2, 1}));
    // A damaged picture is a refusal.
    EXPECT_FALSE(Image::decode(webp.substr(0, webp.size() - 3)));
    // A bare 16-byte header that announces a lossless picture and then ends must be refused as
    // well.
    EXPECT_FALSE(Image::decode(std::string("RIFF\x10\0\0\0WEBPVP8L", 16)));
}

TEST(ImageTests, HeicDecodesItsPrimaryPicture) {
    heif_init(nullptr);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // HEVC encoding is optional in libheif, so the test is skipped where it is absent. The context
    // is freed first because the skip returns from the test.
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(ctx);
        GTEST_SKIP() << "libheif has no HEVC encoder here to make the fixture";
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* picture = nullptr;
    ASSERT_EQ(heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture).code, heif_error_Ok);
    heif_image_add_plane(picture, heif_channel_interleaved, 64, 32, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows may be padded beyond 64 × 3 bytes, so each row is found through the stride
            // libheif reports.
            uint8_t* p = plane + y * stride + x * 3;
            p[0] = x < 32 ? 220 : 20;  // red on the left, blue on the right
            p[1] = 20;
            p[2] = x < 32 ? 20 : 220;
        }
    ASSERT_EQ(heif_context_encode_image(ctx, picture, encoder, nullptr, nullptr).code, heif_error_Ok);
    std::string heic;
    // libheif writes through a C callback. The lambda captures nothing, so it converts to a
    // function pointer, and the target string arrives as userdata.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                           static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    ASSERT_EQ(heif_context_write(ctx, &writer, &heic).code, heif_error_Ok);
    heif_image_release(picture);
    heif_encoder_release(encoder);
    heif_context_free(ctx);

    EXPECT_EQ(Image::pixelSize(heic), (CGSize{64, 32}));
    auto img = Image::decode(heic);
    ASSERT_TRUE(img) << img.error();
    ASSERT_EQ(img->bitmap().width(), 64);
    // The colours were encoded as 220 / 255, about 0.86. The limit of 0.7 leaves room for lossy
    // compression, and the probes keep away from the edge at x = 32.
    EXPECT_GT(img->bitmap().pixel(8, 16).red, 0.7);
    EXPECT_GT(img->bitmap().pixel(56, 16).blue, 0.7);
    EXPECT_FALSE(Image::decode(heic.substr(0, heic.size() / 2))) << "a cut file is a refusal";
}
