// libFuzzer target for TIFF pictures taken from pasteboards (dropped or pasted onto the Messages tile):
// any bytes give a picture or a refusal, never a crash, an overflow or an allocation from a forged
// header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/graphics/TiffImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto image = vorn::TiffImage::decode(bytes);
    (void)image;
    return 0;
}
