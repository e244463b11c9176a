/*
 * Checks that `SkinGolden::render` writes three pictures for each palette into a folder, reports
 * which files it could not write, and puts back the palette that was current before. At three
 * pictures a palette, 30 files make ten palettes, while the "palettes" entry names nine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/LayerDump.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/base/Log.h"
#include "Vorn/control/SkinGolden.h"
#include "Vorn/theme/Theme.h"
#include "tests/Vorn/theme/ThemeHome.h"

namespace vorn {
namespace {

using SkinGoldenTest = test::ThemeHome;

TEST_F(SkinGoldenTest, WritesThirtyPicturesAtTwiceTheirPointSize) {
    // Neither the first nor the last palette listed, so one left behind by the render would show
    // in the final check.
    Theme::setPalette(*Palette::find("Steel"));
    // Neither folder level is made by the test, so the render has to create both.
    std::string dir = home / "golden/nested";
    auto result = SkinGolden::render(dir);
    EXPECT_EQ(result["dir"], dir);
    EXPECT_EQ(result["files"], 30);
    EXPECT_EQ(result["unwritten"].size(), 0u);
    ASSERT_EQ(result["palettes"].size(), 9u);
    EXPECT_EQ(result["palettes"][0], "Horizon");
    EXPECT_EQ(result["palettes"][8], "Amber");

    struct Expected {
        const char* suffix;
        int w, h;
    };
    for (const auto* list : {&Palette::all(), &Palette::dash()}) {
        for (const auto& p : *list) {
            // Sizes are in pixels, two for each point: a 1280 by 600 frame is 640 by 300 points.
            for (auto e : {Expected{"--frame.png", 1280, 600}, Expected{"--strip.png", 1280, 56},
                           Expected{"--kit.png", 960, 600}}) {
                auto image = Image::load(dir + "/" + p.name + e.suffix);
                ASSERT_TRUE(image) << p.name << e.suffix;
                EXPECT_EQ(image->bitmap().width(), e.w) << p.name << e.suffix;
                EXPECT_EQ(image->bitmap().height(), e.h) << p.name << e.suffix;
            }
        }
    }
    EXPECT_EQ(Theme::palette().name, "Steel");  // switched back
}

TEST_F(SkinGoldenTest, AnUnwritableFolderIsReportedNotCounted) {
    // A plain file where a folder is needed makes creation fail even for root, which permission
    // bits would not.
    std::string blocker = home / "not-a-folder";
    std::ofstream(blocker) << "x";
    auto result = SkinGolden::render(blocker + "/golden");
    EXPECT_EQ(result["files"], 0);
    ASSERT_EQ(result["unwritten"].size(), 30u);
    // Entries are full paths, starting with the first palette's frame.
    EXPECT_EQ(result["unwritten"][0], blocker + "/golden/Horizon--frame.png");
    EXPECT_EQ(result["palettes"].size(), 9u);
}

TEST_F(SkinGoldenTest, TheDashPaletteStaysCurrentAfterARender) {
    Theme::setPalette(Palette::scannerRed());
    SkinGolden::render(home / "g");
    EXPECT_EQ(Theme::palette().name, "Scanner Red");
}

}  // namespace
}  // namespace vorn
