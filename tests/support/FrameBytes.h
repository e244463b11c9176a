#pragma once
// Whole frames as bytes, built by hand for the codec's tests.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quon-zera/HolderFrame.h"

namespace quon::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes frame(std::uint8_t kind, std::string_view payload) {
    const auto header = encode_frame_header(kind, static_cast<std::uint32_t>(payload.size()));
    Bytes out(header.size() + payload.size());
    std::copy(header.begin(), header.end(), out.begin());
    std::copy(payload.begin(), payload.end(), out.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return out;
}

}  // namespace quon::test
