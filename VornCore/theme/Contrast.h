#pragma once
// WCAG 2 arithmetic for choosing a readable ink on a coloured fill: relative luminance, contrast
// ratio, and two choices built on them. Plain numbers only; no colour objects.
#include <optional>
#include <vector>

namespace vorn::Contrast {

// The minimum ratio for normal text (WCAG AA).
inline constexpr double aa = 4.5;

// sRGB components 0 to 1 to relative luminance 0 to 1.
double luminance(double r, double g, double b);
// Two luminances, either order, to their contrast ratio 1 to 21.
double ratio(double a, double b);
// True when the dark ink is to be used: it reaches the floor, or contrasts at least as much as the light one.
bool prefersDark(double fill, double dark, double light, double floor);
// Index of the accent with the highest ratio among those reaching the floor (earliest on a tie), or nothing.
std::optional<size_t> pick(double fill, const std::vector<double>& accents, double floor);

}  // namespace vorn::Contrast
