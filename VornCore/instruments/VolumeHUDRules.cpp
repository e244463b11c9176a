/*
 * Works out where the volume overlay and its parts sit, what they show for a level, mute or error,
 * and how long they stay.
 */
#include "VornCore/instruments/VolumeHUDRules.h"

#include <cmath>

#include "VornCore/instruments/SoftVolumeRules.h"

namespace vorn::VolumeHUDRules {

Rect panelFrame(const Rect& screen) {
    return Rect{screen.x + screen.w / 2 - panelWidth / 2, screen.y + 140, panelWidth, panelHeight};
}

Rect segment(int i, double width) {
    // Removes two 16-point margins and 15 gaps of 3: a width of 300 leaves 223 / 16 = 13.9375 per
    // segment.
    double t = (width - 32 - 45) / segmentCount;
    return Rect{16 + i * (t + 3), 12, t, 16};
}

Rect labelFrame(double width, double height) { return Rect{16, height - 28, width - 32, 18}; }

int lit(float level, bool muted) {
    if (muted || !std::isfinite(level)) return 0;
    return int(std::lround(double(level) * segmentCount));
}

std::string label(float level, bool muted, const std::optional<std::string>& error) {
    // An error outranks mute. Only ASCII letters are raised, which leaves multi-byte UTF-8
    // characters intact.
    if (error) {
        std::string upper = *error;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return "VOLUME \u00B7 " + upper;
    }
    if (muted) return "VOLUME \u00B7 MUTED";
    return "VOLUME \u00B7 " + std::to_string(SoftVolumeRules::percent(level)) + " %";
}

double hideAfter(bool hasError) { return hasError ? errorShowSeconds : showSeconds; }

}  // namespace vorn::VolumeHUDRules
