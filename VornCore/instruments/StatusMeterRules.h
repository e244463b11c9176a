#pragma once
// The agent status meter's geometry: how many bars a height holds, how far the working wave
// reaches, each bar's width and shading for a state, and the timing of its waves and of the
// finished flash. Bar i of n: mid = (n − 1) / 2, d = |i − mid|, u = d / max(mid, 1).
#include <optional>
#include <string>

namespace vorn::StatusMeterRules {

inline constexpr double barHeight = 4, barGap = 3;
inline constexpr double period = 0.55;     // one sweep of the working wave
inline constexpr double step = 0.045;      // the working wave's delay per unit of distance
inline constexpr double flashSeconds = 1.6;
inline constexpr double glideSeconds = 0.45;

// (height + 3) / 7 rounded down, never below 0.
int barCount(double height);
double mid(int n);
double distance(int i, int n);
double unit(int i, int n);
// The widest a bar gets: max(width − 4, 4).
double full(double viewWidth);
// How far the working bars reach from the centre (0 for every other state).
int span(const std::string& state, int run, int n);
// A bar's width for the state.
double width(const std::string& state, int i, int n, int span, double full);

// The shading of a bar's base colour: towards white by `fraction` near the centre, else towards the
// palette's ground.
struct Shade {
    bool towardsWhite = true;
    double fraction = 0;
};
Shade shade(double u);

// A repeating width animation of one bar, or nothing (the bar stands still).
struct Wave {
    double from = 0, to = 0;
    double duration = 0;
    double timeOffset = 0;
    bool easeInOut = true;
};
std::optional<Wave> wave(const std::string& state, int i, int n, int span, double full, double now, bool reduceMotion);

// When bar i's collapse begins after the flash starts (the end bars first).
double flashDelay(int i, int n);

}  // namespace vorn::StatusMeterRules
