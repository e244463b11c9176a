#pragma once
// The comms block of the ambient panel (the Wi-Fi caption and strength segments, the comms pad's
// lamp and the microphone into the ask assistant), the pad's painting from the blocked agents, the
// filed banners and the comms switch, and two drawing operations of the console: the DASH pad and
// the bar's cog.
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleComms : public ConsolePart {
public:
    explicit ConsoleComms(ConsoleWindow& console) : ConsolePart(console) {}

    void buildWifiComms(double wifiY, double w, const CGRect& rect, const Color& dim);
    void paintComms();
    void dashPad(const std::string& text, const Color& colour, bool lit, const CGRect& in, bool round);
    void drawCog(Layer& on);
};

}  // namespace vorn
