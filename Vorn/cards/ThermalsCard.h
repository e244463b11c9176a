#pragma once
// The thermals card: the processor die, the system-on-chip and every fan, read as it opens.
#include "VornCore/geometry/Rect.h"

namespace vorn {

class InfoCards;

class ThermalsCard {
public:
    explicit ThermalsCard(InfoCards& cards) : cards_(cards) {}
    ThermalsCard(const ThermalsCard&) = delete;
    ThermalsCard& operator=(const ThermalsCard&) = delete;

    // Opens the card beside `near`, or closes it when it is the one open.
    void toggle(const Rect& near);

private:
    InfoCards& cards_;
};

}  // namespace vorn
