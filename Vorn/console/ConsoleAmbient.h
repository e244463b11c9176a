#pragma once
// The ambient panel at the foot of the rail: the voice face of the DASH family (the voice box with
// its caption and OUT lamp, eight round pads round it and three mode pads under it) or the sensors
// face of the panel family (core bars over a swept well, the MEM bar), both ending in the Wi-Fi and
// comms rows. Rebuilt only when its rectangle changes; the read-outs repaint its values.
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleAmbient : public ConsolePart {
public:
    explicit ConsoleAmbient(ConsoleWindow& console) : ConsolePart(console) {}

    void layoutAmbient(const CGRect& rect);
    // Lets go of the voice box's level sink and of this console's claim on the output meter.
    void releaseVoice();
    // The voice face's OUT lamp, following the output meter.
    void paintOut();
};

}  // namespace vorn
