#pragma once
// The EXIF orientation of a JPEG file (how its stored pixels must be turned to stand upright) and
// the turn itself. Cameras store a portrait photo as a landscape grid with orientation 6 or 8; every
// picture the application shows is turned upright before it is used. Malformed input reads as
// upright, never a read past the bytes given.
#include <string_view>

namespace vorn::ExifOrientation {

// 1 (upright) to 8, from the first APP1 "Exif" segment's first image directory; 1 when the bytes are
// not a JPEG, have no orientation, or hold a value outside 1 to 8.
int read(std::string_view jpeg);

// Whether the orientation swaps width and height (5 to 8).
inline bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The turn that draws stored pixels (a w × h grid) upright: destination = (xx·x + xy·y + x0,
// yx·x + yy·y + y0).
struct Turn {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};
Turn turn(int orientation, double w, double h);

}  // namespace vorn::ExifOrientation
