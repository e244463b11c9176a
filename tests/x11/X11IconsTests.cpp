// Applications' own icons on the X11 desk: the picture a client gives its window (_NET_WM_ICON) that
// fits the size asked, drawn at that size, is its icon in the workspace (the rail's and the switcher's);
// a client that gives none, or a broken one, keeps its plate.
#include "Platform/desk/NSWorkspace.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11Icons = X11DeskTest;

// The colour at a point of an image, as 0xRRGGBB of its opaque pixels (0 where it is not opaque).
uint32_t colourAt(const Image& image, int x, int y) {
    const Color c = image.bitmap().pixel(x, y);
    if (c.alpha < 0.99) return 0;
    return uint32_t(std::lround(c.red * 255)) << 16 | uint32_t(std::lround(c.green * 255)) << 8 |
           uint32_t(std::lround(c.blue * 255));
}

TEST_F(X11Icons, TheClientsOwnIconThatFitsIsItsApplicationsIcon) {
    ASSERT_TRUE(startDesk());
    const uint32_t window = openClient({"--icon", "16:00ff00,48:ff0000", "--title", "iconic"});
    ASSERT_TRUE(window);
    const pid_t pid = client(window)->pid;
    struct Case {
        const char* what;
        int pixels;
        uint32_t colour;
    };
    const Case cases[] = {
        {"none is as large: the largest, scaled up", 256, 0xff0000},
        {"the smallest that covers the size", 32, 0xff0000},
        {"one of the size itself", 16, 0x00ff00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto icon = desk_->applicationIcon(pid, c.pixels);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->bitmap().width(), c.pixels);
        EXPECT_EQ(icon->bitmap().height(), c.pixels);
        for (auto [x, y] : {std::pair{0, 0}, {c.pixels / 2, c.pixels / 2}, {c.pixels - 1, c.pixels - 1}})
            EXPECT_EQ(colourAt(*icon, x, y), c.colour) << x << "," << y;
    }
    // The workspace's icon of the application is it, at 128 points on 2 pixels a point.
    auto app = desk_->application(pid);
    ASSERT_TRUE(app);
    auto location = NSWorkspace::shared().urlForApplication(app->bundle);
    ASSERT_TRUE(location);
    const Image shown = NSWorkspace::shared().iconForFile(*location);
    EXPECT_EQ(shown.size(), (CGSize{128, 128}));
    EXPECT_EQ(colourAt(shown, 128, 128), 0xff0000u);
}

TEST_F(X11Icons, AClientWithoutAWholeIconKeepsItsPlate) {
    ASSERT_TRUE(startDesk());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--icon", "broken"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "no icon" : "a size past the property's end");
        const uint32_t window = openClient(args);
        ASSERT_TRUE(window);
        EXPECT_FALSE(desk_->applicationIcon(client(window)->pid, 256));
    }
}

}  // namespace
}  // namespace vorn::test
