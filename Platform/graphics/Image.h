#pragma once
// An image in the manner of NSImage/CGImage: pixels plus the scale that turns them into points.
// Decodes PNG, JPEG and GIF (first frame) from bytes or files; bad input is a refusal, never a crash.
#include <string>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Geometry.h"
#include "VornCore/Result.h"

namespace vorn {

class Image {
public:
    Image() = default;
    Image(Bitmap pixels, double scale = 1);

    static Result<Image, std::string> decode(const std::string& bytes);
    static Result<Image, std::string> load(const std::string& path);

    bool isValid() const { return pixels_.isValid(); }
    const Bitmap& bitmap() const { return pixels_; }
    double scale() const { return scale_; }
    // Size in points: pixels divided by the scale.
    Size size() const;
    // The image redrawn at `size` points and `scale` pixels per point, smoothly filtered.
    Image scaled(Size size, double scale = 1) const;

private:
    Bitmap pixels_;
    double scale_ = 1;
};

}  // namespace vorn
