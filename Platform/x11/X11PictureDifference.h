#pragma once
// Where two pictures differ, for the X desk that sends only that to the server: the smallest
// rectangle outside which they are the same, whether the alpha of any pixel in it differs, and the
// parts that differ within it: runs of changed pixels in bands of rows, so that a change along the
// edges of a window (a rail's segments) is not sent as the whole window. Pure: reads two bitmaps.
#include <vector>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Geometry.h"

namespace vorn {

struct PictureDifference {
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // empty: none differs
    bool alpha = false;
    std::vector<Box> parts;  // none: the rectangle is the one part
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    // The parts to send, in pixels: those found, or the whole rectangle.
    std::vector<CGRect> rectangles() const;
    CGRect box() const { return CGRect(x0, y0, x1 - x0, y1 - y0); }
};

// Where `after` differs from `before` in the `w` × `h` pixels from (bx, by) of `before` and (ax, ay)
// of `after`; the result is in `before`'s pixels.
PictureDifference differenceOf(const Bitmap& before, int bx, int by, const Bitmap& after, int ax, int ay, int w, int h);
// The same over the whole of two pictures of one size.
PictureDifference differenceOf(const Bitmap& before, const Bitmap& after);

}  // namespace vorn
