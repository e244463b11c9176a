// libFuzzer target for the icons a client writes into its _NET_WM_ICON property: any words give one
// whole picture of a bounded size or nothing, never a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/x11/NetWmIcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t wanted = data[0];
    std::vector<uint32_t> words((size - 1) / 4);
    if (!words.empty()) std::memcpy(words.data(), data + 1, words.size() * 4);
    auto icon = vorn::x11::NetWmIcon::pick(words.data(), words.size(), wanted);
    if (!icon) return 0;
    if (icon->width == 0 || icon->height == 0 || icon->width > vorn::x11::NetWmIcon::kLargestSide ||
        icon->height > vorn::x11::NetWmIcon::kLargestSide || icon->argb.size() != size_t(icon->width) * icon->height)
        __builtin_trap();
    for (uint32_t p : icon->premultiplied()) {
        const uint32_t a = p >> 24;
        if (((p >> 16) & 0xff) > a || ((p >> 8) & 0xff) > a || (p & 0xff) > a) __builtin_trap();
    }
    return 0;
}
