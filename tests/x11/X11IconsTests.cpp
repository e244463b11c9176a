// Applications' own icons on the X11 desk: the picture a client gives its window (_NET_WM_ICON) that
// fits the size asked, drawn at that size, is its icon in the workspace (the rail's and the switcher's);
// a client that gives none takes the icon its desktop entry names from the icon theme; a client with
// neither keeps its plate.
#include <cstdlib>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/GraphicsContext.h"
#include "support/FixtureTree.h"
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

// The icon the desk gives the application at each case's size is square at that size and its
// corners and middle are the case's colour.
struct IconCase {
    const char* what;
    int pixels;
    uint32_t colour;
};
void expectIcons(X11Desk& desk, pid_t pid, const std::vector<IconCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto icon = desk.applicationIcon(pid, c.pixels);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->bitmap().width(), c.pixels);
        EXPECT_EQ(icon->bitmap().height(), c.pixels);
        for (auto [x, y] : {std::pair{0, 0}, {c.pixels / 2, c.pixels / 2}, {c.pixels - 1, c.pixels - 1}})
            EXPECT_EQ(colourAt(*icon, x, y), c.colour) << x << "," << y;
    }
}

TEST_F(X11Icons, TheClientsOwnIconThatFitsIsItsApplicationsIcon) {
    ASSERT_TRUE(startDesk());
    const uint32_t window = openClient({"--icon", "16:00ff00,48:ff0000", "--title", "iconic"});
    ASSERT_TRUE(window);
    const pid_t pid = client(window)->pid;
    expectIcons(*desk_, pid,
                {{"none is as large: the largest, scaled up", 256, 0xff0000},
                 {"the smallest that covers the size", 32, 0xff0000},
                 {"one of the size itself", 16, 0x00ff00}});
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

// A private data folder (XDG_DATA_DIRS) with one application's desktop entry and its icon, a PNG or
// an SVG of one colour, in the hicolor theme; the desk started after it reads it.
class X11EntryIcons : public X11DeskTest {
protected:
    void SetUp() override {
        X11DeskTest::SetUp();
        data_ = std::make_unique<FixtureTree>();
        data_->write("share/applications/org.example.Painter.desktop",
                     "[Desktop Entry]\nType=Application\nName=Painter\nExec=painter\nIcon=painter\n"
                     "StartupWMClass=PaintBox\n");
        data_->write("share/icons/hicolor/index.theme",
                     "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,scalable/apps\n\n[48x48/apps]\nSize=48\n"
                     "Type=Fixed\n\n[scalable/apps]\nSize=128\nMinSize=64\nMaxSize=512\nType=Scalable\n");
        data_->write("share/icons/hicolor/48x48/apps/painter.png", "");  // its folders
        Bitmap png(48, 48);
        GraphicsContext ctx(png, 1);
        ctx.setFillColor(Color::rgb255(255, 128, 0));
        ctx.fill(CGRect(0, 0, 48, 48));
        ASSERT_TRUE(png.writePNG(data_->root() + "/share/icons/hicolor/48x48/apps/painter.png"));
        data_->write("share/icons/hicolor/scalable/apps/painter.svg",
                     "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                     "<rect width='16' height='16' fill='#0080ff'/></svg>");
        ::setenv("XDG_DATA_DIRS", (data_->root() + "/share").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (data_->root() + "/home").c_str(), 1);
    }
    void TearDown() override {
        X11DeskTest::TearDown();
        ::unsetenv("XDG_DATA_DIRS");
        ::unsetenv("XDG_DATA_HOME");
    }
    std::unique_ptr<FixtureTree> data_;
};

TEST_F(X11EntryIcons, AClientWithoutItsOwnIconShowsItsEntrysIconFromTheTheme) {
    ASSERT_TRUE(startDesk());
    const uint32_t window = openClient({"--class", "paintbox,PaintBox"});
    ASSERT_TRUE(window);
    const pid_t pid = client(window)->pid;
    expectIcons(*desk_, pid,
                {{"the fixed 48-pixel PNG for a small size", 40, 0xff8000},
                 {"the scalable SVG for a large one, drawn at that size", 256, 0x0080ff}});
    // Its own icon, where it gives one, comes first; a class no entry names keeps the plate.
    const uint32_t own = openClient({"--class", "paintbox,PaintBox", "--icon", "16:00ff00"});
    ASSERT_TRUE(own);
    EXPECT_EQ(colourAt(*desk_->applicationIcon(client(own)->pid, 16), 8, 8), 0x00ff00u);
    const uint32_t unknown = openClient({"--class", "other,Other"});
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(desk_->applicationIcon(client(unknown)->pid, 64));
}

}  // namespace
}  // namespace vorn::test
