#pragma once
// Two ornaments that are also instruments: the nav pads in the rail (a compass of four arrows round
// a centre pad that move or pin the focused window) and the viewscreen slot in the footer, where
// two lights sweep (panel family) or the red scanner runs (DASH family).
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleNav : public ConsolePart {
public:
    explicit ConsoleNav(ConsoleWindow& console) : ConsolePart(console) {}

    void layoutViewscreen();
    void layoutNav(const CGRect& rect);
};

}  // namespace vorn
