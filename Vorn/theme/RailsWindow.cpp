/*
 * Paints a display's rails as a stack of shape layers in one container, cut out by a mask. The
 * constructor builds the layers once; render then gives them paths and colours from a RailPlan,
 * while a repeating timer calls cycleAccents to fade the segment colours in between. Both take
 * their colours from accentPalette, so a repaint keeps the accent step reached so far. Resting
 * cancels the timer but leaves that step alone.
 */
#include "Vorn/theme/RailsWindow.h"

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/theme/DeckPlan.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/RailPlan.h"

namespace vorn {

namespace {

constexpr double kCyclePeriod = 18;
constexpr double kCycleDuration = 1.4;
constexpr char kTitle[] = "VORN\u00B7RAILS";


Color tone() {
    const Palette& p = Theme::palette();
    return toColor(Theme::alertActive ? p.alert : p.band);
}

// The band: one outline round the tiling area, 4 points beyond it at the top, bottom and left,
// flush with its right edge, with 16-point rounded corners on the right.
Path bandOutline(const Rect& A) {
    // Each curve spans 16 points both ways with its control point at the square corner: with maxY
    // at 900 the lower one runs from 888 to 904.
    Path p;
    p.moveTo({A.minX() - 4, A.minY() - 4});
    p.lineTo({A.maxX() - 16, A.minY() - 4});
    p.quadCurveTo({A.maxX(), A.minY() - 4}, {A.maxX(), A.minY() + 12});
    p.lineTo({A.maxX(), A.maxY() - 12});
    p.quadCurveTo({A.maxX(), A.maxY() + 4}, {A.maxX() - 16, A.maxY() + 4});
    p.lineTo({A.minX() - 4, A.maxY() + 4});
    p.closeSubpath();
    return p;
}

}  // namespace

RailsWindow::RailsWindow(const NSScreen& screen, CGPoint origin)
    : OverlayWindow(screen, origin, WindowLevel::desktopIcon + 1),
      container_(Layer::make()),
      band_(ShapeLayer::make()),
      bars_(ShapeLayer::make()),
      segBase_(ShapeLayer::make()),
      cutouts_(ShapeLayer::make()),
      alive_(std::make_shared<RailsWindow*>(this)) {
    setTitle(kTitle);
    // The order of adding is the order of painting: the segments come after segBase_ and so lie on
    // top of it.
    for (auto* l : {&band_, &bars_, &segBase_}) {
        (*l)->strokeColor.reset();
        (*l)->contentsScale = screen.backingScaleFactor;
        container_->addSublayer(*l);
    }
    for (auto& seg : segLayers_) {
        seg = paintLayer();
        container_->addSublayer(seg);
    }
    pulseLayers = {band_, bars_};
    for (const auto& seg : segLayers_) pulseLayers.push_back(seg);
    // With even-odd filling a point inside the outer rectangle and one hole is enclosed twice, so
    // the mask is clear there and the window behind it stays uncovered.
    cutouts_->fillRule = FillRule::evenOdd;
    cutouts_->fillColor = Color::black();
    cutouts_->contentsScale = screen.backingScaleFactor;
    container_->setFrame(CGRect(0, 0, 20000, 20000));
    container_->setMask(cutouts_);
    canvas()->layer()->addSublayer(container_);
    deckPlan_ = std::make_unique<DeckPlan>();
    // The plan's root goes beside the container, not into it, so neither the mask nor hiding the
    // container affects it.
    canvas()->layer()->insertSublayer(deckPlan_->root(), 0);

    timerLoop_ = &RunLoop::main();
    startCycle();
}

void RailsWindow::startCycle() {
    // The callback keeps only a weak token, because a strong one would outlive the window and
    // leave a dangling pointer inside.
    std::weak_ptr<RailsWindow*> weak = alive_;
    cycleTimer_ = timerLoop_->every(kCyclePeriod, [weak] {
        if (auto self = weak.lock()) (*self)->cycleAccents();
    });
}

void RailsWindow::setResting(bool resting) {
    // Without this check a repeated false would start a second timer and lose the id of the first,
    // which could then no longer be cancelled.
    if (resting == resting_) return;
    resting_ = resting;
    if (!resting) {
        startCycle();
        return;
    }
    if (cycleTimer_) timerLoop_->cancel(cycleTimer_);
    cycleTimer_ = 0;
}

RailsWindow::~RailsWindow() {
    // Dropping the token first turns any later tick into a no-op, even when the timer is not
    // cancelled because the main loop is no longer the one it was started on.
    alive_.reset();
    if (cycleTimer_ && timerLoop_ == &RunLoop::main()) timerLoop_->cancel(cycleTimer_);
}

std::shared_ptr<ShapeLayer> RailsWindow::paintLayer() const {
    auto l = ShapeLayer::make();
    l->strokeColor.reset();
    l->contentsScale = band_->contentsScale;
    return l;
}

std::vector<std::shared_ptr<Layer>> RailsWindow::powerUpLayers() const {
    std::vector<std::shared_ptr<Layer>> out;
    for (const auto& l : container_->sublayers())
        if (l != segBase_) out.push_back(l);
    return out;
}

std::array<Color, 5> RailsWindow::accentPalette() const {
    const Palette& p = Theme::palette();
    Color t = tone();
    auto a = Theme::accents();
    // From here the list has at least one entry, which keeps a[0] and the remainders by n in
    // range. With two accents the base is a[1], a[0], primary, a[1].
    if (a.empty()) a.push_back(p.primary);
    size_t n = a.size();
    const std::array<Color, 4> base = {toColor(a[1 % n]), toColor(a[0]), toColor(p.primary), toColor(a[3 % n])};
    auto order = RailPlan::accentOrder(accentOffset_);
    std::array<Color, 5> out{t, t, t, t, t};
    // Slot 0 stays the plain tone; the rotation only reorders the other four, so every value in
    // order must be between 0 and 3.
    for (int k = 0; k < 4; ++k) out[k + 1] = base[order[k]].blendedOr(0.4, t);
    return out;
}

void RailsWindow::cycleAccents() {
    if (MotionPreference::reduceMotion() || container_->hidden) return;
    // The step runs 0, 1, 2, 3 and back to 0. It does not advance while the container is hidden or
    // motion is reduced.
    accentOffset_ = (accentOffset_ + 1) % 4;
    auto palette = accentPalette();
    for (int k = 1; k < 5; ++k) {
        auto& layer = *segLayers_[k];
        // The fade starts from the colour on screen, which can differ from the layer's own value
        // while an earlier fade runs; starting from the latter would make it jump.
        auto shown = std::dynamic_pointer_cast<ShapeLayer>(layer.presentation());
        const std::optional<Color> from = shown && shown->fillColor ? shown->fillColor : layer.fillColor;
        // The layer takes its final colour before the fade is added, so that colour remains once
        // the animation is over.
        layer.fillColor = palette[k];
        // A segment whose colour stays (two accents of the palette alike) is not faded: it would be
        // drawn again on every frame of the fade, the same each time.
        if (from == palette[k]) {
            layer.removeAnimation("cycle");
            continue;
        }
        auto fade = BasicAnimation::make("fillColor");
        if (from) fade->fromValue = *from;
        fade->toValue = palette[k];
        fade->duration = kCycleDuration;
        fade->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
        layer.addAnimation(fade, "cycle");
    }
}

void RailsWindow::render(const Arrangement& arrangement, Gaps gaps, const std::map<WindowID, double>& radii, bool visible,
                         bool animated) {
    Color t = tone();
    band_->fillColor = t;
    bars_->fillColor = t;
    auto painting = RailPlan::plan(arrangement, gaps, radii);

    Path capsules;
    for (const auto& c : painting.capsules) capsules.addRoundedRect(toCGRect(c.rect), c.corner, c.corner);
    Path barRects;
    for (const auto& r : painting.barRects) barRects.addRect(toCGRect(r));

    // The ground fills the full bar rectangles and shows wherever the segments leave them
    // uncovered.
    segBase_->fillColor = toColor(Theme::palette().ground);
    auto palette = accentPalette();
    for (int k = 0; k < 5; ++k) {
        Path seg;
        for (const auto& r : painting.segments[k]) seg.addRect(toCGRect(r));
        segLayers_[k]->fillColor = palette[k];
        setPath(*segLayers_[k], seg, animated);
    }
    setPath(*segBase_, barRects, animated);

    Path mask;
    // Holes must not overlap: a point in two of them is enclosed three times, an odd count, and
    // would be painted again.
    mask.addRect(toCGRect(painting.maskOuter));
    for (const auto& h : painting.holes) mask.addRoundedRect(toCGRect(h.rect), h.corner, h.corner);
    setPath(*band_, bandOutline(arrangement.area), animated);
    setPath(*bars_, capsules, animated);
    setPath(*cutouts_, mask, animated);
    // Paths and colours are updated even when hidden, so showing the container again needs no
    // catching up.
    container_->hidden = !visible;
}

}  // namespace vorn
