// The desktop picture on the X11 desk: each display's part of the root's background pixmap shows its
// own picture, cropped to cover it; the pixmap is published for compositors and terminals; the next
// picture of the cycle replaces one display's only; a picture that cannot be shown changes nothing;
// the properties go with the desk.
#include <cairo.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "support/TestSupport.h"
#include "x11/RandrMonitors.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11DesktopPicture = X11DeskTest;

std::string solidPicture(const std::string& path, double r, double g, double b, int width, int height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path;
}

// The colour (0xRRGGBB) of one pixel of a window or pixmap of depth 24; none where it cannot be read.
std::optional<uint32_t> pixelOf(xcb_connection_t* c, xcb_drawable_t drawable, int x, int y) {
    auto* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
    if (!image) return std::nullopt;
    uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(image), std::min<int>(4, xcb_get_image_data_length(image)));
    std::free(image);
    return pixel & 0xffffff;
}

TEST_F(X11DesktopPicture, EachDisplayShowsItsPictureInTheRootPixmapOthersRead) {
    ASSERT_TRUE(startDesk());
    ASSERT_TRUE(setMonitor(own_, root_, "VORN-2", CGRect(1066, 0, 534, 900), false, false));
    ASSERT_TRUE(setMonitor(own_, root_, "VORN-1", CGRect(0, 0, 1066, 900), true, true));
    ASSERT_TRUE(within(10, [&] { return desk_->displays().size() == 2; }));
    const uint32_t left = desk_->displays()[0].id, right = desk_->displays()[1].id;
    TempDir dir{"vorn-picture"};
    // Pictures of other shapes than their displays: covering them crops, never leaves a border.
    const std::string red = solidPicture(dir / "red.png", 1, 0, 0, 40, 10);
    const std::string blue = solidPicture(dir / "blue.png", 0, 0, 1, 10, 100);
    const std::string green = solidPicture(dir / "green.png", 0, 1, 0, 64, 64);

    ASSERT_TRUE(desk_->setDesktopPicture(left, red));
    ASSERT_TRUE(desk_->setDesktopPicture(right, blue));
    // The desk's requests reach the server in their order, but another connection's may be served
    // between them: what the test reads is waited for.
    ASSERT_TRUE(within(10, [&] { return words(root_, "ESETROOT_PMAP_ID").size() == 1; }));
    const auto published = words(root_, "_XROOTPMAP_ID");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(words(root_, "ESETROOT_PMAP_ID"), published);
    const xcb_pixmap_t pixmap = published[0];
    struct Point {
        int x, y;
        uint32_t colour;
    };
    // The points that do not show their colour, as "x,y: colour" words; empty when all do.
    auto wrong = [&](xcb_drawable_t drawable, const std::vector<Point>& points) {
        std::ostringstream out;
        for (auto& p : points)
            if (auto pixel = pixelOf(own_, drawable, p.x, p.y); !pixel || *pixel != p.colour)
                out << p.x << "," << p.y << ": " << std::hex << pixel.value_or(0xdeadbeef) << std::dec << " ";
        return out.str();
    };
    auto shows = [&](xcb_drawable_t drawable, const std::vector<Point>& points) {
        within(10, [&] { return wrong(drawable, points).empty(); });
        return wrong(drawable, points);
    };
    // The corners of each display, and the seam between them.
    const std::vector<Point> redAndBlue = {{0, 0, 0xff0000},       {1065, 899, 0xff0000}, {1066, 0, 0x0000ff},
                                           {1599, 899, 0x0000ff}, {1065, 450, 0xff0000}, {1066, 450, 0x0000ff}};
    EXPECT_EQ(shows(pixmap, redAndBlue), "");
    EXPECT_EQ(shows(root_, redAndBlue), "") << "the root shows its background";
    EXPECT_EQ(desk_->displays()[0].desktopPicture, red);
    EXPECT_EQ(desk_->displays()[1].desktopPicture, blue);

    // The cycle's next picture for one display leaves the other's alone.
    ASSERT_TRUE(desk_->setDesktopPicture(left, green));
    const std::vector<Point> greenAndBlue = {{0, 0, 0x00ff00}, {1065, 899, 0x00ff00}, {1066, 0, 0x0000ff}};
    EXPECT_EQ(shows(root_, greenAndBlue), "");

    // What cannot be shown is refused, and nothing changes.
    std::ofstream(dir / "broken.png") << "not a picture";
    struct Refusal {
        const char* what;
        uint32_t display;
        std::string path;
        std::string said;
    };
    const Refusal refusals[] = {
        {"no such display", 4242, red, "no display 4242"},
        {"no such file", left, dir / "gone.png", "no readable picture at " + (dir / "gone.png")},
        {"not a picture", left, dir / "broken.png", "no readable picture at " + (dir / "broken.png")},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        auto set = desk_->setDesktopPicture(r.display, r.path);
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error().substr(0, r.said.size()), r.said);
        EXPECT_EQ(wrong(root_, greenAndBlue), "");
        EXPECT_EQ(desk_->displays()[0].desktopPicture, green);
    }

    // The pixmap ends with the desk's connection: nobody is left pointed at it.
    stopDesk();
    EXPECT_TRUE(within(10, [&] { return words(root_, "ESETROOT_PMAP_ID").empty(); }));
    EXPECT_TRUE(words(root_, "_XROOTPMAP_ID").empty());
    deleteMonitor(own_, root_, "VORN-2");
    deleteMonitor(own_, root_, "VORN-1");
}

}  // namespace
}  // namespace vorn::test
