// libFuzzer target for image decoding and sizing (PNG through cairo, JPEG and GIF through stb): any
// bytes give a picture, a size or a refusal, never a crash, an overflow or an allocation from a forged
// header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto image = vorn::Image::decode(bytes);
    (void)image;
    (void)vorn::Image::pixelSize(bytes);
    return 0;
}
