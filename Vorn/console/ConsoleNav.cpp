// Two ornaments that are also instruments: the nav pads in the rail (a compass of four arrows round
// a centre pad that move or pin the focused window) and the viewscreen slot in the footer, where
// two lights sweep (panel family) or the red scanner runs (DASH family).
#include <cmath>
#include <numbers>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/console/ConsoleNav.h"
#include "Vorn/theme/DASHScanner.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/RailRules.h"

namespace vorn {

namespace {
// Builds the rail's nav pads and the footer's viewscreen as layers on the console canvas.
// ConsoleRail calls layoutNav after it has chosen the seam block, because the NAV caption depends
// on s.seamIsElbowPair. Each layoutNav call drops the previous pads and fills s.navLayers for
// later removal and s.navRects for hit testing. layoutViewscreen keeps no list of what it adds, so
// clearing the canvas before another call is up to the caller.
constexpr double pi = std::numbers::pi;
constexpr double kSweepPeriod = 5.2;

Color bandTone() {
    const Palette& p = Theme::palette();
    return toColor(Theme::alertActive ? p.alert : p.band);
}

// A ring sector between two radii, `from` to `to` radians (clockwise on screen).
Path sector(CGPoint c, double outer, double inner, double from, double to) {
    // The outer arc runs forward and the inner one back, so the outline goes round the band once
    // without crossing itself.
    Path p;
    p.addArc(c, outer, from, to, false);
    p.addArc(c, inner, to, from, true);
    p.closeSubpath();
    return p;
}
}  // namespace

void ConsoleNav::layoutNav(const CGRect& rect) {
    // Layers and hit rects are dropped together, so no rect outlives the pad it belonged to.
    for (auto& l : s.navLayers) l->removeFromSuperlayer();
    s.navLayers.clear();
    s.navRects.clear();
    const Palette& p = Theme::palette();
    bool dash = p.family == ThemeFamily::dash;
    Rect area = toRect(rect);
    Point cp = RailRules::navCentre(area);
    CGPoint c{cp.x, cp.y};
    auto pad = [this](const Path& path, const Color& colour) {
        auto layer = ShapeLayer::make();
        layer->path = path;
        layer->fillColor = colour;
        layer->contentsScale = scale_;
        canvasLayer().addSublayer(layer);
        s.navLayers.push_back(layer);
    };
    if (!dash) {
        double r = std::min(rect.width(), rect.height()) / 2 - 4;
        for (int i = 0; i < 8; ++i) {
            // Sectors i and i + 4 share both accent and blend, so opposite sides of the ring
            // match.
            Color colour = toColor(Theme::accent(i % 4)).blendedOr(i % 2 == 0 ? 0.25 : 0.45, toColor(p.ground));
            pad(sector(c, r, r - 13, i * pi / 4 + 0.045, (i + 1) * pi / 4 - 0.045), colour);
        }
        Color inner = bandTone().blendedOr(0.35, toColor(p.ground));
        // The quarter offset centres each inner arc on an axis: j = 0 runs from 45 to 135 degrees,
        // less 0.09 radians at each end.
        for (int j = 0; j < 4; ++j)
            pad(sector(c, r - 17, r - 27, j * pi / 2 + pi / 4 + 0.09, j * pi / 2 + 3 * pi / 4 - 0.09), inner);
    }
    pad(Path::roundedRect(CGRect(c.x - 11, c.y - 11, 22, 22), 3), dash ? DASHSkin::red() : toColor(p.primary));
    for (const auto& entry : RailRules::navPads(area)) {
        // Direction 4 is the centre pad, already drawn above as a square. It gets no arrow but
        // still records its hit rect.
        if (entry.dir != 4) {
            Path arrow;
            arrow.moveTo({entry.triangle[0].x, entry.triangle[0].y});
            arrow.lineTo({entry.triangle[1].x, entry.triangle[1].y});
            arrow.lineTo({entry.triangle[2].x, entry.triangle[2].y});
            arrow.closeSubpath();
            pad(arrow, dash ? DASHSkin::buttonYellow() : bandTone());
        }
        s.navRects.push_back(ConsoleHits::Nav{entry.rect, entry.glow, entry.dir});
    }
    if (!s.seamIsElbowPair)
        s.navLayers.push_back(label("NAV", 9, toColor(p.text.withAlpha(0.35)), TextAlign::right,
                                    CGRect(rect.minX(), rect.minY() + 2, rect.width() - 10, 12), nullptr, true, false));
}

void ConsoleNav::layoutViewscreen() {
    const Geometry& g = s.g;
    const Palette& p = Theme::palette();
    auto slot = RailRules::viewscreenSlot(g.left + Theme::sideRailWidth, g.right, g.bottom);
    if (!slot) return;
    CGRect S = toCGRect(*slot);
    auto well = Layer::make();
    well->setFrame(CGRect(S.minX() - 6, S.minY(), S.width() + 12, S.height()));
    well->backgroundColor = toColor(p.ground);
    well->zPosition = 1;
    well->contentsScale = scale_;
    canvasLayer().addSublayer(well);
    // Each 12-point cap covers the outer 6 points of the well, so the caps need the higher
    // zPosition.
    for (double x : {S.minX() - 12, S.maxX()}) {
        auto cap = block(CGRect(x, g.bottom - 12, 12, 12), toColor(Theme::accent(0)), 6, nullptr, true);
        cap->zPosition = 2;
    }
    if (p.family == ThemeFamily::dash) {
        DASHScanner::build(canvasLayer(), S, Theme::alertActive, scale_);
        return;
    }
    Color tone = bandTone();
    auto light = [&](double x) {
        auto l = GradientLayer::make();
        l->type = GradientLayer::Type::radial;
        l->startPoint = {0.5, 0.5};
        l->endPoint = {1, 1};
        l->colors = {tone, tone.withAlpha(0.55), tone.withAlpha(0)};
        l->locations = {0, 0.35, 1};
        l->bounds = CGRect(0, 0, 18, 12);
        l->position = CGPoint{x, S.midY()};
        l->zPosition = 3;
        l->contentsScale = scale_;
        canvasLayer().addSublayer(l);
        return l;
    };
    auto left = light(S.midX() - 7);
    auto right = light(S.midX() + 7);
    // With reduced motion the lights are already in place, side by side at the middle of the slot.
    if (MotionPreference::reduceMotion()) return;
    const std::vector<double> times{0, 0.08, 0.12, 0.42, 0.5, 0.54, 0.84, 1};
    auto sweep = [&](double home, double end) {
        auto a = KeyframeAnimation::make("position.x");
        // The eight values pair with the eight key times, and the seven timing functions with the
        // gaps between them. The light waits until 0.12 (0.62 s), eases outward until 0.42 (1.56
        // s), waits until 0.54 and is home at 0.84. First and last values are equal, so the loop
        // has no jump.
        a->values = {home, home, home, end, end, end, home, home};
        a->keyTimes = times;
        using N = TimingFunction::Name;
        auto lin = TimingFunction::named(N::linear), ease = TimingFunction::named(N::easeInEaseOut);
        a->timingFunctions = {lin, lin, ease, lin, lin, ease, lin};
        a->duration = kSweepPeriod;
        a->repeatCount = INFINITY;
        return a;
    };
    auto flashing = [&] {
        auto a = KeyframeAnimation::make("opacity");
        // Shares the sweep's key times, so the flashes stay locked to the movement.
        a->values = {0.2, 1.0, 0.25, 0.9, 0.2, 1.0, 0.9, 0.2};
        a->keyTimes = times;
        a->duration = kSweepPeriod;
        a->repeatCount = INFINITY;
        return a;
    };
    // A light is 18 points wide, so stopping its centre 13 points from the edge leaves 4 points
    // clear.
    left->addAnimation(sweep(S.midX() - 7, S.minX() + 13), "sweep");
    left->addAnimation(flashing(), "flash");
    right->addAnimation(sweep(S.midX() + 7, S.maxX() - 13), "sweep");
    right->addAnimation(flashing(), "flash");
}

}  // namespace vorn
