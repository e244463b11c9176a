#pragma once
// A block of premultiplied 32-bit ARGB pixels backed by a cairo image surface: the target of every
// drawing and the storage of every decoded image. Copies share the pixels.
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/graphics/Color.h"
#include "VornCore/Result.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vorn {

class Bitmap {
public:
    Bitmap() = default;
    // Sizes below 1 become 1. A size cairo cannot hold (over 32767 pixels a side) or memory cannot
    // give makes an invalid bitmap: no pixels, nothing drawn, never a crash.
    Bitmap(int pixelWidth, int pixelHeight);
    // Adopts a cairo image surface (one reference is taken over).
    static Bitmap adopt(cairo_surface_t* surface);

    bool isValid() const { return surface_ != nullptr; }
    int width() const;
    int height() const;
    // The un-premultiplied colour of one pixel; clear for a pixel outside the bitmap.
    Color pixel(int x, int y) const;
    void fill(const Color& c);
    cairo_surface_t* surface() const { return surface_.get(); }

    Result<std::string, std::string> pngData() const;
    // Written to a temporary name and renamed into place.
    Result<void, std::string> writePNG(const std::string& path) const;

private:
    std::shared_ptr<cairo_surface_t> surface_;
};

}  // namespace vorn
