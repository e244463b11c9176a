// libFuzzer target for the EDID blocks of a display's outputs (which any program on the display may
// set as an output property): any bytes give a monitor's numbers and texts or nothing, never a crash.
#include <cstddef>
#include <cstdint>

#include "Platform/x11/Edid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto edid = vorn::x11::Edid::parse(data, size);
    if (!edid) return 0;
    for (char ch : edid->name + edid->serialText)
        if (ch < 0x20 || ch > 0x7E) __builtin_trap();
    if (edid->uuid().size() != 36) __builtin_trap();
    return 0;
}
