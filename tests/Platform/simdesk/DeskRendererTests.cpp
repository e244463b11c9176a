/*
 * Checks the desk renderer by writing PNG files and reading single pixels back through cairo. Each
 * test arranges displays and windows on the fixture's desk, renders one display by its id into a
 * temporary directory, and loads the result into a Picture for sampling. The sample points follow
 * from the window frames, so the two have to change together.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "Platform/desk/DeskFixture.h"
#include "Platform/simdesk/DeskRenderer.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct Pixel {
    int r, g, b;
};

class Picture {
public:
    // cairo answers a failed load with an error surface, not null, so the destructor can destroy
    // it either way and ok() has to be checked before pixels are read.
    explicit Picture(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface_); }
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    Pixel at(int x, int y) const {
        auto data = cairo_image_surface_get_data(surface_);
        int stride = cairo_image_surface_get_stride(surface_);
        // cairo keeps such a pixel as one native-endian 32-bit word with red in bits 16 to 23, so
        // 0xFFFF0000 reads as 255, 0, 0. x and y must lie inside the picture.
        uint32_t v = *reinterpret_cast<uint32_t*>(data + y * stride + x * 4);
        return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
    }

private:
    cairo_surface_t* surface_;
};

bool whitish(Pixel p) { return p.r > 240 && p.g > 240 && p.b > 235; }

class Rendering : public test::DeskFixture {
protected:
    test::TempDir dir{"vorn-shot"};
};

TEST_F(Rendering, DrawsWindowsOnTheirDisplayBackToFront) {
    DeskDisplay side;
    side.frame = CGRect(1440, 0, 800, 600);
    uint32_t sideID = desk->addDisplay(side);
    pid_t pid = launchApp("Safari");
    openWindow(pid, CGRect(100, 100, 400, 300), "Front");
    uint32_t min = openWindow(pid, CGRect(700, 400, 300, 200), "Min");
    desk->setMinimized(min, true);
    openWindow(pid, CGRect(1500, 100, 300, 200), "Elsewhere");

    std::string path = dir / "main.png";
    // Scale 1 makes one pixel of each point, so window coordinates on this display serve as pixel
    // coordinates below.
    auto written = DeskRenderer::renderDisplay(*desk, desk->displays()[0].id, path, 1);
    ASSERT_TRUE(written) << written.error();
    Picture main(path);
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(main.width(), 1440);
    EXPECT_EQ(main.height(), 900);
    EXPECT_TRUE(whitish(main.at(300, 300))) << "window body";
    // (850, 500) is the centre of the minimised window's frame, 700 to 1000 across and 400 to 600
    // down.
    EXPECT_FALSE(whitish(main.at(850, 500))) << "a minimised window is not drawn";
    EXPECT_FALSE(whitish(main.at(50, 500))) << "wallpaper";

    ASSERT_TRUE(DeskRenderer::renderDisplay(*desk, sideID, dir / "side.png", 1));
    Picture other(dir / "side.png");
    EXPECT_EQ(other.width(), 800);
    EXPECT_TRUE(whitish(other.at(200, 200))) << "window at 1500,100 lands at 60,100 of this display";
    // An unknown display id and a path that cannot be written both come back as a false result.
    EXPECT_FALSE(DeskRenderer::renderDisplay(*desk, 999, dir / "none.png"));
    EXPECT_FALSE(DeskRenderer::renderDisplay(*desk, sideID, "/nonexistent/dir/x.png"));
}

TEST_F(Rendering, OwnWindowsGoThroughTheInstalledPainterAtTheBackingScale) {
    DeskWindow own;
    own.bounds = CGRect(200, 200, 100, 100);
    desk->registerOwnWindow(own);
    auto painters = std::make_shared<DeskRenderer::Painters>();
    painters->ownWindow = [](cairo_t* cr, const DeskWindow& w) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, w.bounds.width(), w.bounds.height());
        cairo_fill(cr);
        return true;
    };
    desk->setPainters(painters);
    ASSERT_TRUE(DeskRenderer::renderDisplay(*desk, desk->displays()[0].id, dir / "own.png"));
    Picture p(dir / "own.png");
    EXPECT_EQ(p.width(), 2880) << "two pixels per point, as the display backs them";
    // The window spans 200 to 300 points, so 250 is its middle, pixel 500, and 302 lies two points
    // past its right edge, pixel 604.
    Pixel inside = p.at(2 * 250, 2 * 250), outside = p.at(2 * 302, 2 * 250);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    EXPECT_NE(outside.r, 255) << "the painter is clipped to the window";
    desk->setPainters(nullptr);
    ASSERT_TRUE(DeskRenderer::renderDisplay(*desk, desk->displays()[0].id, dir / "own.png", 1));
    EXPECT_NE(Picture(dir / "own.png").at(250, 250).r, 255) << "without a painter the window is only outlined";
    EXPECT_FALSE(DeskRenderer::renderDisplay(*desk, desk->displays()[0].id, dir / "x.png", 100)) << "an absurd scale";
}

}  // namespace
}  // namespace vorn
