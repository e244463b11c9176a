#pragma once
// The AI limits card: every provider's windows with their amounts, shares or comparison with a
// typical five hours, a meter under each that has one, and the provider's note or the reason
// nothing could be read. It shows the snapshot of the moment it opens.
#include "VornCore/geometry/Rect.h"

namespace vorn {

class InfoCards;

class AICard {
public:
    explicit AICard(InfoCards& cards) : cards_(cards) {}
    AICard(const AICard&) = delete;
    AICard& operator=(const AICard&) = delete;

    // Opens the card beside `near`, or closes it when it is the one open.
    void toggle(const Rect& near);

private:
    InfoCards& cards_;
};

}  // namespace vorn
