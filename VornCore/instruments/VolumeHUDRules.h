#pragma once
// The volume overlay's geometry and texts: a 300 × 64 panel centred 140 points above the bottom of
// the screen under the pointer, 16 segments and one label line. Coordinates have their origin at
// the bottom left, as the screen's.
#include <optional>
#include <string>

#include "VornCore/geometry/Rect.h"

namespace vorn::VolumeHUDRules {

inline constexpr double panelWidth = 300, panelHeight = 64;
inline constexpr int segmentCount = 16;
inline constexpr double showSeconds = 1.2, errorShowSeconds = 4, fadeSeconds = 0.25;

// The panel's frame on a screen of that frame.
Rect panelFrame(const Rect& screen);
// Segment i of a panel of that width, in the panel's own bottom-left coordinates.
Rect segment(int i, double width = panelWidth);
// The label's rectangle in the same coordinates.
Rect labelFrame(double width = panelWidth, double height = panelHeight);
// How many segments are lit: level × 16 rounded half away from zero (none when muted).
int lit(float level, bool muted);
// "VOLUME · 52 %", "VOLUME · MUTED" or "VOLUME · " and the error in capitals.
std::string label(float level, bool muted, const std::optional<std::string>& error);
// Seconds until the fade begins.
double hideAfter(bool hasError);

}  // namespace vorn::VolumeHUDRules
