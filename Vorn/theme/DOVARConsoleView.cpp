/*
 * Gives a layer-backed console view its building blocks: rails, pills, text, elbows, rings and
 * looping animations. Shapes and colours that depend on the style are asked of Skin::current() at
 * each call, so a skin change affects only parts built afterwards, and the skin adds its layers
 * back onto this view. Building also records state for later: rail blocks go into squares, which
 * hoverRadius() consults, and clickable pills go into hits. Animations respect reduced motion and
 * take their phase from the media clock.
 */
#include "Vorn/theme/DOVARConsoleView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/theme/LabelFit.h"

namespace vorn {

namespace {
// Rail blocks and the elbows' upright bars share this width, which keeps the column's edges in
// line.
constexpr double kBlockWidth = 84;
constexpr int kRingSegments = 28;
}  // namespace

DOVARConsoleView::DOVARConsoleView(const CGRect& frame) : View(frame) { setWantsLayer(true); }

// An explicit override wins over the window's screen; a view that has neither falls back to 2.
double DOVARConsoleView::contentsScale() const {
    if (windowBackingScale) return *windowBackingScale;
    if (window())
        if (auto screen = window()->screen()) return screen->backingScaleFactor;
    return 2;
}

// Rail blocks are recognised by exact equality with a rectangle stored in rail(), so a recomputed
// or inset copy would get the round form. Other shapes use half their height up to 12: 20 high
// gives 10, 40 high gives 12.
double DOVARConsoleView::hoverRadius(const CGRect& rect) const {
    if (std::find(squares.begin(), squares.end(), rect) != squares.end()) return 2;
    return std::min(rect.height() / 2, 12.0);
}

Color DOVARConsoleView::cBlue() const { return toColor(Theme::accent(0)); }
Color DOVARConsoleView::cOrange() const { return toColor(Theme::accent(3)); }
Color DOVARConsoleView::cSalmon() const { return toColor(Theme::accent(2)); }
Color DOVARConsoleView::cLav() const { return toColor(Theme::accent(1)); }
Color DOVARConsoleView::cAmber() const { return toColor(Theme::palette().primary); }

std::shared_ptr<Layer> DOVARConsoleView::box(const CGRect& frame, const Color& colour, double radius,
                                             std::optional<unsigned> corners) {
    auto l = Layer::make();
    l->setFrame(frame);
    l->backgroundColor = colour;
    l->cornerRadius = radius;
    if (corners) l->maskedCorners = *corners;
    layer()->addSublayer(l);
    return l;
}

// Stacks a head elbow, the blocks that fit, a filler and a foot elbow. With top 0, footTop 220 and
// blockH 40, blocks start at 64, 108 and 152; a fourth at 196 would end at 236, past the limit of
// 216, so the filler takes the remaining 20 points.
std::vector<CGRect> DOVARConsoleView::rail(double x, double top, double footTop, double armW, const Color& head,
                                           const std::vector<std::pair<std::string, Tone>>& rows, const Color& fill,
                                           bool mirrored, double blockH) {
    elbow(x, top, kBlockWidth, armW, 14, 60, head, mirrored);
    // Mirrored blocks sit flush with the arm's right end: x 0 and armW 200 put them at 116 to 200.
    double blockX = mirrored ? x + armW - kBlockWidth : x;
    std::string prefix = mirrored ? "L." : "R.";
    std::vector<CGRect> drawn;
    double blockTop = top + 64;
    for (const auto& [name, tone] : rows) {
        // The first row that does not fit ends the list, so the result may be shorter than rows,
        // but entry i still belongs to row i.
        if (blockTop + blockH > footTop - 4) break;
        CGRect rect(blockX, blockTop, kBlockWidth, blockH);
        railBox(rect, tone, prefix + name);
        Skin::current().railLegend(*this, name, rect, tone, mirrored);
        drawn.push_back(rect);
        squares.push_back(rect);
        blockTop += blockH + 4;
    }
    // The height is held at zero because blocks may already reach the foot's margin.
    railBox(CGRect(blockX, blockTop, kBlockWidth, std::max(footTop - blockTop - 4, 0.0)), Tone{fill, std::nullopt},
            prefix + "fill");
    elbowBottom(x, footTop, kBlockWidth, armW, 14, 48, head, mirrored);
    return drawn;
}

// Text scale by view width: 1400 and wider gives 1, 1190 gives 0.85, and 980 or narrower stays at
// 0.7.
double DOVARConsoleView::k() const { return std::clamp(bounds().width() / 1400.0, 0.7, 1.0); }

std::shared_ptr<TextLayer> DOVARConsoleView::text(const std::string& text, const CGRect& rect, double size,
                                                  const Color& colour, TextAlignment align, bool mono, bool fixed) {
    double drawn = fixed ? size : std::round(size * k());
    TextAttributes attributes{mono ? Font::monospacedSystem(drawn, Font::Weight::medium) : Theme::display(drawn), colour,
                              mono ? 0.0 : 0.08 * drawn};
    // Upper-casing comes before fitting because capitals change the width; the fit measures with
    // the very attributes used for drawing. Monospaced text keeps its case.
    std::string shown = mono ? text : UnicodeText::upper(text);
    shown = LabelFit::ellipsis(shown, rect.width(), [&](const std::string& candidate) {
        return AttributedString(candidate, attributes).width();
    });
    auto layer = TextLayer::make();
    layer->contentsScale = contentsScale();
    layer->setFrame(rect);
    layer->alignmentMode = align;
    layer->truncationMode = TextTruncation::end;
    layer->attributedString = AttributedString(shown, attributes);
    this->layer()->addSublayer(layer);
    return layer;
}

std::shared_ptr<Layer> DOVARConsoleView::pill(const std::string& label, const CGRect& frame, const Color& colour, bool lit,
                                              Action action) {
    auto body = Skin::current().pill(*this, label, frame, colour, lit);
    // An empty action draws the pill without making it clickable. The hit area is the requested
    // frame, not the body the skin drew.
    if (action) hits.emplace_back(frame, std::move(action));
    return body;
}

void DOVARConsoleView::blink(Layer& layer, const Color& colour) {
    if (reduceMotion()) return;
    Color dim = colour.blendedOr(0.45, toColor(Theme::palette().ground));
    auto a = KeyframeAnimation::make("backgroundColor");
    a->values = {colour, colour, dim, dim};
    // The doubled key time at 0.55 makes the change abrupt: full colour for about 0.6 s of the 1.1
    // s cycle, then dim for about 0.5 s.
    a->keyTimes = {0, 0.55, 0.55, 1};
    a->calculationMode = KeyframeAnimation::CalculationMode::discrete;
    a->duration = 1.1;
    a->repeatCount = INFINITY;
    phaseLock(*a, 1.1);
    layer.addAnimation(a, "blink");
}

void DOVARConsoleView::elbow(double x, double y, double barW, double armW, double armH, double height,
                             const Color& colour, bool mirrored) {
    addShape(Skin::current().elbowPath(x, y, barW, armW, armH, height), colour,
             mirrored ? std::optional(std::make_pair(x, armW)) : std::nullopt);
}

void DOVARConsoleView::elbowBottom(double x, double y, double barW, double armW, double armH, double height,
                                   const Color& colour, bool mirrored) {
    addShape(Skin::current().elbowBottomPath(x, y, barW, armW, armH, height), colour,
             mirrored ? std::optional(std::make_pair(x, armW)) : std::nullopt);
}

void DOVARConsoleView::addShape(const Path& path, const Color& colour, std::optional<std::pair<double, double>> mirroredIn) {
    // For x 100 and width 200 the shift is 400, so 100 lands on 300 and 300 on 100: the shape
    // flips within its own span.
    Path shape = path;
    // Mirrored about the vertical line at x + w / 2: each x becomes 2x + w minus itself.
    if (mirroredIn) shape = path.transformed(AffineTransform{-1, 0, 0, 1, 2 * mirroredIn->first + mirroredIn->second, 0});
    CGRect box = shape.boundingBox();
    // A path without any points has no box to place a face in, so nothing is added.
    if (box.isNull()) return;
    auto face = Skin::current().sheen(box, colour);
    auto mask = ShapeLayer::make();
    mask->setFrame(CGRect(0, 0, box.width(), box.height()));
    // The mask lives in the face's own coordinates, so the path is moved to start at zero. Its
    // black fill matters only for being opaque.
    mask->path = shape.transformed(AffineTransform::translation(-box.minX(), -box.minY()));
    mask->fillColor = Color::black();
    face->setMask(mask);
    layer()->addSublayer(face);
}

std::shared_ptr<GradientLayer> DOVARConsoleView::sheen(const CGRect& rect, const Color& colour) {
    return Skin::current().sheen(rect, colour);
}

void DOVARConsoleView::railBox(const CGRect& rect, const Tone& tone, const std::string& key) {
    Skin::current().railBox(*this, rect, tone, key);
}

bool DOVARConsoleView::reduceMotion() const { return MotionPreference::reduceMotion(); }

void DOVARConsoleView::phaseLock(Animation& animation, double period) {
    // At clock time 5.0 a period of 1.1 gives an offset of 0.6, so layers animated at different
    // moments stay in step. A zero period is skipped, as fmod would return NaN.
    if (period > 0) animation.timeOffset = std::fmod(currentMediaTime(), period);
}

void DOVARConsoleView::pulse(Layer& layer, float low, double period) {
    if (reduceMotion()) return;
    auto a = BasicAnimation::make("opacity");
    a->fromValue = 1.0;
    a->toValue = double(low);
    // Autoreverse plays the fade back, so half the period each way makes one full cycle; the phase
    // is therefore locked to the whole period.
    a->duration = period * 0.5;
    a->autoreverses = true;
    a->repeatCount = INFINITY;
    a->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    phaseLock(*a, period);
    layer.addAnimation(a, "pulse");
}

void DOVARConsoleView::ring(CGPoint centre, double radius, double fraction, const Color& colour, const std::string& label,
                            const std::string& value) {
    constexpr double slot = 2 * std::numbers::pi / kRingSegments;
    Color unlit = toColor(Theme::palette().text.withAlpha(0.08));
    auto shape = [&](const Path& p, std::optional<Color> fill, std::optional<Color> stroke, double lineWidth) {
        auto l = ShapeLayer::make();
        l->setFrame(bounds());
        l->path = p;
        l->fillColor = fill;
        l->strokeColor = stroke;
        l->lineWidth = lineWidth;
        layer()->addSublayer(l);
    };
    // Segment 0 starts at the top; in the flipped view they follow clockwise on screen.
    for (int i = 0; i < kRingSegments; ++i) {
        double start = -std::numbers::pi / 2 + i * slot;
        Path p;
        // Each slot is about 0.224 radians and loses 0.0175, roughly one degree, at both ends to
        // form the gaps. The inner arc runs backwards so that closing the path yields a band 12
        // points deep; a radius of 12 or less collapses it to a wedge.
        p.addArc(centre, radius, start + 0.0175, start + slot - 0.0175, false);
        p.addArc(centre, std::max(radius - 12, 0.0), start + slot - 0.0175, start + 0.0175, true);
        p.closeSubpath();
        // A partly reached segment counts as lit: 0.5 lights 14 of 28, 0.51 gives 14.28 and lights
        // 15. Zero lights none.
        shape(p, i < fraction * kRingSegments ? colour : unlit, std::nullopt, 0);
    }
    double core = std::max(radius - 18, 0.0);
    shape(Path::ellipse(CGRect(centre.x - core, centre.y - core, 2 * core, 2 * core)), std::nullopt, colour.withAlpha(0.5),
          1.5);
    // The size is already scaled by k(), so the last argument marks it fixed; otherwise text()
    // would shrink it a second time.
    text(value, CGRect(centre.x - radius, centre.y - 16, 2 * radius, 22), std::round(18 * k()),
         toColor(Theme::palette().text), TextAlignment::center, false, true);
    text(label, CGRect(centre.x - radius, centre.y + 6, 2 * radius, 14), std::round(10 * k()), colour,
         TextAlignment::center, false, true);
}

}  // namespace vorn
