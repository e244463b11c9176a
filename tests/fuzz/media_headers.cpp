// libFuzzer target for the headers read from message media files: a movie's box tree (the first
// video track's turned size), a JPEG's EXIF orientation, and the pixel size read from a picture's
// header (PNG, JPEG, GIF, WebP, HEIC). Any bytes give a value or none, never a crash or a read past
// the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/graphics/ExifOrientation.h"
#include "Platform/graphics/Image.h"
#include "VornCore/messages/MovieTrackSize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)vorn::MovieTrackSize::videoSize(bytes);
    (void)vorn::MovieTrackSize::header(bytes, size);
    (void)vorn::ExifOrientation::read(bytes);
    (void)vorn::Image::pixelSize(bytes);
    return 0;
}
