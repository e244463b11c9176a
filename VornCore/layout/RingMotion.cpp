/*
 * Computes the look of the ring's layers at one moment of a motion from its progress alone.
 * `frame` starts from the resting values of a default `Frame` and lets the branch for the style
 * and motion overwrite what it animates; the other fields keep their defaults. The length in
 * seconds comes separately from `duration`.
 */
#include "VornCore/layout/RingMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn::RingMotion {

namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double cube(double x) { return x * x * x; }
double easeOut(double x) { return 1 - cube(1 - x); }
constexpr double pi = std::numbers::pi;

void crtReveal(Frame& f, double t) {
    // Two phases in sequence: the stage widens as a thin line until t = 0.32, and only then opens
    // in height.
    double a = clamp01(t / 0.32), b = clamp01((t - 0.32) / 0.68);
    f.stageScaleX = 0.02 + 0.98 * easeOut(a);
    f.stageScaleY = 0.014 + 0.986 * easeOut(b);
    f.flashOpacity = 0.95 * (b == 0 ? a : (1 - b) * (1 - b));
}

void crtHide(Frame& f, double t) {
    // The reveal's order is reversed: height collapses until t = 0.55, then width shrinks.
    double a = clamp01((t - 0.55) / 0.45), b = clamp01(t / 0.55);
    f.stageScaleX = 1 - 0.98 * a * a;
    f.stageScaleY = 1 - 0.986 * b * b;
    f.flashOpacity = 0.95 * (a == 0 ? b : 1 - a / 2);
    f.stageOpacity = 1 - clamp01((t - 0.85) / 0.15);
}

void irisReveal(Frame& f, double t) {
    f.stageOpacity = std::min(5 * t, 1.0);
    f.discScale = 0.55 + 0.45 * easeOut(clamp01(t / 0.6));
    f.discOpacity = clamp01(t / 0.4);
    // p runs from -1 to 0 over the first half. The hub starts at scale 0.35, overshoots to about
    // 1.05 at t = 0.35 and settles at 1.
    double p = clamp01(2 * t) - 1;
    f.hubScale = 0.35 + 0.65 * (1 + 2.6 * cube(p) + 1.6 * p * p);
    f.hubOpacity = clamp01(4 * t);
    f.hubTextOpacity = clamp01((t - 0.35) / 0.4);
    f.outerOpacity = clamp01(2 * (t - 0.5));
    for (int i = 0; i < 8; ++i) {
        // Each cell starts 0.055 after the one before; the last runs from 0.445 to 0.865, so all
        // are at rest before the motion ends.
        double e = easeOut(clamp01((t - (0.06 + 0.055 * i)) / 0.42));
        f.cells[i] = {e, 0.7 + 0.3 * e, 0.26 * (1 - e), 0};
    }
    double z = clamp01((t - 0.04) / 0.76);
    f.scanRadius = 46 + 96 * easeOut(z);
    f.scanOpacity = 0.85 * std::sin(pi * z);
}

void irisHide(Frame& f, double t, std::optional<int> fired) {
    double n = t * t;
    f.stageOpacity = 1 - clamp01((t - 0.6) / 0.4);
    for (int i = 0; i < 8; ++i) {
        if (fired && *fired == i) {
            // The fired cell keeps full opacity while its swell and glow peak at t = 0.375 and are
            // gone by 0.75; it fades only with the stage.
            double p = std::sin(pi * clamp01(t / 0.75));
            f.cells[i] = {1, 1 + 0.1 * p, 0, p};
        } else {
            f.cells[i] = {1 - clamp01(t / 0.7), 1 - 0.25 * n, -0.16 * n, 0};
        }
    }
    f.hubScale = 1 - 0.4 * n;
    f.hubOpacity = 1 - clamp01((t - 0.2) / 0.7);
    f.discScale = 1 - 0.3 * n;
    f.discOpacity = 1 - clamp01(t / 0.8);
    f.outerOpacity = 1 - clamp01(2 * t);
    f.scanRadius = 138 - 92 * n;
    f.scanOpacity = 0.7 * std::sin(pi * t);
}

}  // namespace

double duration(Kind kind, Style style, bool fired) {
    if (style == Style::fade) return 0.1;
    if (kind == Kind::reveal) return style == Style::crt ? 0.3 : 0.28;
    if (style == Style::crt) return 0.22;
    return fired ? 0.2 : 0.16;
}

Frame frame(Kind kind, Style style, double t, std::optional<int> fired) {
    // Clamping would let NaN through, so a progress that is not finite shows the end of the
    // motion.
    t = std::isfinite(t) ? clamp01(t) : 1.0;
    Frame f;
    switch (style) {
        case Style::fade: f.stageOpacity = kind == Kind::reveal ? t : 1 - t; break;
        case Style::crt: kind == Kind::reveal ? crtReveal(f, t) : crtHide(f, t); break;
        case Style::iris: kind == Kind::reveal ? irisReveal(f, t) : irisHide(f, t, fired); break;
    }
    return f;
}

}  // namespace vorn::RingMotion
