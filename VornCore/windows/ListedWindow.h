#pragma once
// One entry of the window server's on-screen list as the desk's pure rules read it: every field as
// the list gave it, absent when it was missing or of the wrong type. Entries come front to back.
// Bounds are in desk coordinates (top-left origin, y downwards).
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/geometry/Rect.h"

namespace vorn {

struct ListedWindow {
    std::optional<uint32_t> number;
    std::optional<int64_t> layer;
    std::optional<double> alpha;
    // Absent when the bounds dictionary is missing or lacks a key.
    std::optional<Rect> bounds;
    std::optional<std::string> owner;
    std::optional<std::string> name;
    int64_t pid = 0;  // 0 when missing

    bool operator==(const ListedWindow&) const = default;
};

}  // namespace vorn
