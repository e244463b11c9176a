#pragma once
// A client's own icons (its _NET_WM_ICON property): any number of pictures, each as its width, its
// height and then width × height pixels of 32-bit ARGB (not premultiplied), one after another. Any
// client may write anything there: a size that runs past the end, a zero or huge side, or a short tail
// ends the reading with what was whole before it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::x11 {

struct NetWmIcon {
    static constexpr uint32_t kLargestSide = 1024;  // larger pictures are passed over

    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;  // row by row

    // The picture to show `wanted` pixels a side: the smallest at least that large on both sides,
    // else the largest; none where the property holds no whole picture.
    static std::optional<NetWmIcon> pick(const uint32_t* words, size_t count, uint32_t wanted);
    // The pixels with their colours multiplied by their alpha, as cairo's ARGB32 holds them.
    std::vector<uint32_t> premultiplied() const;
};

}  // namespace vorn::x11
