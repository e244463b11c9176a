#pragma once
// Where the ambient panel's parts go: the voice face's caption, OUT lamp, voice box and pads
// (with what each pad runs), and the sensors face's core bars.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::AmbientLayout {

enum class PadColour { yellow, red, orange, blue };

struct Pad {
    std::string legend;
    PadColour colour = PadColour::yellow;
    bool lit = true;
    bool round = true;
    std::optional<std::string> action;  // a hotkey action's raw name; none opens voice input
    Rect frame;                         // inside the panel
};

struct VoiceFace {
    Rect caption, out, voiceBox;
    std::vector<Pad> pads;  // left column, right column, then the three mode pads
    double wifiY = 0;
};
// The voice face of a panel W × H; PURSUIT is lit while the alert is on.
VoiceFace voiceFace(double W, double H, bool alert);

struct CoreBars {
    int count = 1;
    double gap = 4, width = 0, height = 20;
    // The x of bar i's centre; every bar stands on y = height + 46.
    double centreX(int i) const { return width / 2 + (width + gap) * i; }
};
// Bars for `cores` cores (0: one bar) in a panel W × H.
CoreBars coreBars(int cores, double W, double H);

}  // namespace vorn::AmbientLayout
