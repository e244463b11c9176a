// libFuzzer target for the resources of an X display (the root window's RESOURCE_MANAGER, which any
// program on the display may set): any bytes give a resolution or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/x11/XResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto scale = vorn::x11::XResources::backingScale(bytes);
    if (scale && (*scale < 0.25 || *scale > 10)) __builtin_trap();
    (void)vorn::x11::XResources::value(bytes, "Xcursor.theme");
    return 0;
}
