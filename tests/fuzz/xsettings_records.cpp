// libFuzzer target for the desktop's settings records (the XSETTINGS manager's property, which any
// program on the display may write): any bytes give the settings they hold, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/x11/XSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto settings = vorn::x11::XSettings::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)settings.reduceMotion();
    if (settings.values.size() > size) __builtin_trap();
    return 0;
}
