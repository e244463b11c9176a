/*
 * Checks icon lookup and drawing for applications described in a desk file. A bundle identifier is
 * turned into an application path, the path into an image, and single pixels are sampled to judge
 * plate, initial and transparency. Files that are not applications get a document image instead.
 */
#include <gtest/gtest.h>

#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/NSWorkspace.h"

namespace vorn {
namespace {

class WorkspaceIcons : public test::DeskFixture {
protected:
    WorkspaceIcons() : DeskFixture(false) {}
};

// Compares colour only, so alpha has to be checked separately. The tolerance of 0.02 is about 5
// steps out of 255 per channel.
bool near(const Color& a, const Color& b) {
    return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02;
}

TEST_F(WorkspaceIcons, AnApplicationsIconIsAPlateInItsColourWithItsInitial) {
    auto loaded = DeskFile::load(*desk, R"({"displays": [{"frame": [0, 0, 900, 600]}], "applications": [
        {"name": "Safari", "bundle": "com.apple.Safari", "color": "#3478f6"},
        {"name": "Notes", "bundle": "com.apple.Notes", "color": "#ffd60a"},
        {"name": "Mail", "bundle": "com.apple.mail"}]})");
    ASSERT_TRUE(loaded) << loaded.error();
    auto& ws = NSWorkspace::shared();
    EXPECT_EQ(ws.urlForApplication("com.apple.Safari"), "/Applications/Safari.app");
    EXPECT_EQ(ws.urlForApplication("com.example.missing"), std::nullopt);
    EXPECT_EQ(ws.urlForApplication(""), std::nullopt);

    struct Case {
        const char* bundle;
        std::optional<Color> plate;  // none: derived from the bundle
        Color ink;
    };
    const Case cases[] = {
        {"com.apple.Safari", Color::fromHex("#3478f6"), Color::white()},
        {"com.apple.Notes", Color::fromHex("#ffd60a"), Color::black()},  // a light plate gets dark ink
        {"com.apple.mail", std::nullopt, Color::white()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        Image icon = ws.iconForFile(*ws.urlForApplication(c.bundle));
        // The bitmap has two pixels per point: 256 pixels for a size of 128. The coordinates
        // sampled below are pixels, so this has to hold before they are read.
        ASSERT_EQ(icon.bitmap().width(), 256);
        EXPECT_EQ(icon.size(), (CGSize{128, 128}));
        // The plate is opaque and one flat colour where a glyph mask samples it (its edges)...
        Color edge = icon.bitmap().pixel(128, 33);
        // Takes the values 85, 113, 141 and 169 along each of four sides, 16 samples in all. 33
        // and 222 mirror each other, as 255 - 33 = 222.
        for (int a = 85; a <= 169; a += 28)
            for (auto [x, y] : {std::pair{a, 33}, {a, 222}, {33, a}, {222, a}}) {
                Color p = icon.bitmap().pixel(x, y);
                EXPECT_GT(p.alpha, 0.99) << x << "," << y;
                EXPECT_TRUE(near(p, edge)) << x << "," << y;
            }
        // Without a colour in the desk file there is no fixed value to expect, so only flatness
        // and repeatability are checked for that plate.
        if (c.plate) {
            EXPECT_TRUE(near(edge, *c.plate)) << edge.hex();
        }
        // ...and the initial stands out in the middle.
        int inked = 0;
        // Counts ink pixels in the central 128x128 square, each match adding 1. Asking for more
        // than 300 of 16384 proves that a letter is drawn without depending on its exact shape.
        for (int y = 64; y < 192; ++y)
            for (int x = 64; x < 192; ++x) inked += near(icon.bitmap().pixel(x, y), c.ink);
        EXPECT_GT(inked, 300);
        // The same application always gets the same icon.
        EXPECT_TRUE(near(ws.iconForFile(*ws.urlForApplication(c.bundle)).bitmap().pixel(128, 33), edge));
    }
    // Anything else is a plain document.
    Image doc = ws.iconForFile("/Users/me/notes.txt");
    EXPECT_TRUE(near(doc.bitmap().pixel(128, 128), Color::white()));
    // The corner is transparent, so the page does not fill the whole square.
    EXPECT_LT(doc.bitmap().pixel(8, 8).alpha, 0.01);
}

}  // namespace
}  // namespace vorn
