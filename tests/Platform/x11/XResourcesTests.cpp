// The display's resources as xrdb leaves them, and the resolution read from them: a setting names the
// pixels a point takes, a missing one is one pixel a point, and a broken one is refused.
#include <gtest/gtest.h>

#include "Platform/x11/XResources.h"

namespace vorn::x11 {
namespace {

TEST(XResources, TheResolutionSaysHowManyPixelsAPointTakes) {
    struct Case {
        std::string resources;
        double scale;         // 0: refused
    };
    const std::vector<Case> cases = {
        {"", 1},
        {"Xcursor.theme:\tAdwaita\n", 1},
        {"Xft.dpi:\t96\n", 1},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {"Xft.dpi: 144", 1.5},           // no tab, no last line end
        {"Xft.dpi:\t96\nXft.dpi:\t120\n", 1.25},  // the last setting wins
        {"Xft.dpi:\t192\r\n", 2},
        {"*dpi:\t192\nXft.dpiX:\t192\n", 1},  // other names are not it
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\t\n", 0},
        {"Xft.dpi:\t0\n", 0},
        {"Xft.dpi:\t-96\n", 0},
        {"Xft.dpi:\t1e9\n", 0},
        {"Xft.dpi:\tnan\n", 0},
        {"Xft.dpi:\t96dpi\n", 0},
    };
    for (const auto& c : cases) {
        auto scale = XResources::backingScale(c.resources);
        if (c.scale == 0) {
            ASSERT_FALSE(scale) << c.resources;
            EXPECT_NE(scale.error().find("Xft.dpi"), std::string::npos) << scale.error();
        } else {
            ASSERT_TRUE(scale) << c.resources << ": " << scale.error();
            EXPECT_DOUBLE_EQ(*scale, c.scale) << c.resources;
        }
    }
    EXPECT_EQ(XResources::value("Xcursor.size:\t48\nXcursor.theme:\tAdwaita\n", "Xcursor.theme"), "Adwaita");
    EXPECT_EQ(XResources::value("Xcursor.size:\t48\n", "Xcursor.theme"), std::nullopt);
}

}  // namespace
}  // namespace vorn::x11
