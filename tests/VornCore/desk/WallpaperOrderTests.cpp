// The wallpaper's picture order and its position step.
#include <gtest/gtest.h>

#include <climits>

#include "VornCore/desk/WallpaperOrder.h"

namespace vorn {
namespace {

// Capitals sort before small letters and 10 before 2, as text and not as numbers. Extensions match
// in either case, but .png alone has no name and is left out.
TEST(WallpaperOrder, PicturesSortByCodePoints) {
    EXPECT_EQ(WallpaperOrder::order({"/p/b.png", "/p/A.jpg", "/p/notes.txt", "/p/a.JPG", "/p/.png", "/p/10.heic",
                                     "/p/2.TIFF", "/p/x.jpeg"}),
              (std::vector<std::string>{"/p/10.heic", "/p/2.TIFF", "/p/A.jpg", "/p/a.JPG", "/p/b.png", "/p/x.jpeg"}));
    EXPECT_EQ(WallpaperOrder::shownName("/p/sky.night.png"), "sky.night");
}

// The result is stored plus one, wrapped into 0 to count - 1 even for negative positions, and 0
// for an empty list. Adding one to INT64_MAX directly would overflow.
TEST(WallpaperOrder, NextPositionStaysInRange) {
    struct Case {
        int64_t stored;
        size_t count;
        int64_t want;
    };
    const Case cases[] = {{0, 2, 1}, {1, 2, 0}, {0, 1, 0}, {7, 3, 2}, {-1, 3, 0}, {-4, 3, 0}, {INT64_MAX, 3, 2},
                          {INT64_MIN, 3, 2}, {INT64_MAX, 1, 0}, {5, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(WallpaperOrder::next(c.stored, c.count), c.want) << c.stored << " of " << c.count;
}

}  // namespace
}  // namespace vorn
