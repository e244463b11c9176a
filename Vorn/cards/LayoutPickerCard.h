#pragma once
// The layout picker card: one sketched tile per centre-master shape the desk holds for its window
// count, or per dwindle preset; a pick closes the card and applies the shape or the preset.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/LayoutKind.h"

namespace vorn {

class InfoCards;

class LayoutPickerCard {
public:
    explicit LayoutPickerCard(InfoCards& cards) : cards_(cards) {}
    LayoutPickerCard(const LayoutPickerCard&) = delete;
    LayoutPickerCard& operator=(const LayoutPickerCard&) = delete;

    // Opens the card beside `near` for the layout `kind` (`current`: the shape or preset in force),
    // or closes it when it is the one open.
    void toggle(const Rect& near, LayoutKind kind, int windowCount, const std::vector<DeskShape>& shapes,
                const std::optional<std::string>& current);

private:
    InfoCards& cards_;
};

}  // namespace vorn
