#pragma once
// An image in the manner of NSImage/CGImage: pixels plus the scale that turns them into points.
// Decodes PNG, JPEG (turned upright by its EXIF orientation), GIF (first frame), WebP (still
// pictures) and HEIC/HEIF (the primary picture) from bytes or files; bad input is a refusal, never
// a crash.
#include <optional>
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
    // The upright size in pixels from the header alone (no decode); none when it cannot be read.
    static std::optional<CGSize> pixelSize(const std::string& bytes);
    static std::optional<CGSize> pixelSizeOfFile(const std::string& path);

    bool isValid() const { return pixels_.isValid(); }
    const Bitmap& bitmap() const { return pixels_; }
    double scale() const { return scale_; }
    // CGSize in points: pixels divided by the scale.
    CGSize size() const;
    // The image redrawn at `size` points and `scale` pixels per point, smoothly filtered.
    Image scaled(CGSize size, double scale = 1) const;
    // The image turned as an EXIF orientation (1 to 8) says; itself for 1 or another value.
    Image oriented(int orientation) const;

private:
    Bitmap pixels_;
    double scale_ = 1;
};

}  // namespace vorn
