/*
 * Covers one display with a transparent, click-through panel and animates the layers on its
 * canvas. The constructor and `place` use the same mapping: the canvas layer's sublayer transform
 * shifts everything by minus the display's origin, so subclasses draw in desk coordinates whatever
 * the screen. Morph, alert pulse and power-up each have a fixed animation key, so one can be
 * replaced or removed without touching the others.
 */
#include "Vorn/theme/OverlayWindow.h"

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/PowerUpPlan.h"

namespace vorn {

namespace {
constexpr double kMorphDuration = 0.38;
constexpr char kGround[] = "ground";
constexpr char kAlertKey[] = "alert";
constexpr char kPathKey[] = "path";
constexpr char kPowerUpKey[] = "powerUp";
constexpr uint64_t kEverySpaceStationaryNoCycle =
    CollectionBehavior::canJoinAllSpaces | CollectionBehavior::stationary | CollectionBehavior::ignoresCycle;

// A given canvas is taken as it is, without being resized here.
std::shared_ptr<FlippedView> canvasFor(const NSScreen& screen, std::shared_ptr<FlippedView> given) {
    if (given) return given;
    return View::make<FlippedView>(CGRect(0, 0, screen.frame.width(), screen.frame.height()));
}

// A layer's centre in desk coordinates: its path's when it draws one, else its frame's.
Point centreOf(const Layer& layer) {
    if (auto shape = dynamic_cast<const ShapeLayer*>(&layer); shape && shape->path && !shape->path->isEmpty()) {
        CGRect box = shape->path->pathBoundingBox();
        return {box.midX(), box.midY()};
    }
    CGRect f = layer.frame();
    return {f.midX(), f.midY()};
}
}  // namespace

OverlayWindow::OverlayWindow(const NSScreen& screen, CGPoint origin, int level, std::shared_ptr<FlippedView> canvas)
    : Panel(screen.frame, WindowStyle::nonactivatingPanel), canvas_(canvasFor(screen, std::move(canvas))), origin_(origin) {
    isReleasedWhenClosed = false;
    // Sublayers are placed in desk coordinates; this display shows the part from its origin on.
    canvas_->layer()->sublayerTransform = AffineTransform::translation(-origin.x, -origin.y);
    hidesOnDeactivate = false;
    setFloatingPanel(false);
    becomesKeyOnlyIfNeeded = true;
    isOpaque = false;
    backgroundColor = Color::clear();
    hasShadow = false;
    setIgnoresMouseEvents(true);
    setLevel(level);
    collectionBehavior = kEverySpaceStationaryNoCycle;
    setContentView(canvas_);
}

void OverlayWindow::place(const NSScreen& screen, CGPoint origin) {
    origin_ = origin;
    // Must match the constructor's shift: with the origin at (1440, 0), a layer placed at x 1500
    // shows at x 60 of the canvas.
    canvas_->layer()->sublayerTransform = AffineTransform::translation(-origin.x, -origin.y);
    canvas_->setFrame(CGRect(0, 0, screen.frame.width(), screen.frame.height()));
    setFrame(screen.frame);
}

void OverlayWindow::setPath(ShapeLayer& layer, const Path& path, bool animated) {
    if (animated) {
        animatePath(layer, path);
        return;
    }
    Transaction::Scope quiet(true);
    // The running morph goes first, as it would cover the new path until it ended.
    layer.removeAnimation(kPathKey);
    layer.path = path;
}

void OverlayWindow::animatePath(ShapeLayer& layer, const Path& path) {
    auto morph = BasicAnimation::make(kPathKey);
    // Starts from the presentation copy, so that a morph interrupted halfway goes on from the
    // shape on screen. Without one the model path serves, and with neither `fromValue` stays
    // unset.
    auto shown = std::dynamic_pointer_cast<ShapeLayer>(layer.presentation());
    if (shown && shown->path) morph->fromValue = *shown->path;
    else if (layer.path) morph->fromValue = *layer.path;
    morph->toValue = path;
    morph->duration = kMorphDuration;
    morph->timingFunction = Theme::easeOutQuint();
    layer.addAnimation(morph, kPathKey);
    // The model takes the final path at once and the animation covers it for 0.38 seconds; without
    // this line the layer would jump back to the old shape when the morph ends.
    layer.path = path;
}

void OverlayWindow::setAlertPulse(bool on, double start) {
    for (const auto& layer : pulseLayers) {
        if (!layer) continue;
        // The fixed key means that switching on twice replaces the pulse rather than stacking a
        // second one.
        if (on) layer->addAnimation(Theme::pulse(start, *layer), kAlertKey);
        else layer->removeAnimation(kAlertKey);
    }
}

std::vector<std::shared_ptr<Layer>> OverlayWindow::powerUpLayers() const {
    std::vector<std::shared_ptr<Layer>> out;
    for (const auto& l : canvas_->layer()->sublayers())
        if (l->name != kGround) out.push_back(l);
    return out;
}

void OverlayWindow::powerUp(CGPoint from, double start) {
    if (MotionPreference::reduceMotion()) return;
    auto layers = powerUpLayers();
    if (layers.empty()) return;
    std::vector<Point> centres;
    centres.reserve(layers.size());
    for (const auto& l : layers) centres.push_back(centreOf(*l));
    // One delay per centre in the same order, so index i below fits both layers and delays.
    auto delays = PowerUpPlan::delays(centres, Point{from.x, from.y}, false, PowerUpPlan::span, PowerUpPlan::step);
    for (size_t i = 0; i < layers.size(); ++i) {
        auto flicker = KeyframeAnimation::make("opacity");
        // With the key times below, opacity reaches 1 at 35 percent, dips to 0.4 at 55 percent and
        // ends at 1.
        flicker->values = {0.0, 1.0, 0.4, 1.0};
        flicker->keyTimes = {0, 0.35, 0.55, 1};
        flicker->duration = PowerUpPlan::reveal;
        // `start` is a media time, while an animation's begin time counts in its layer's own time,
        // hence the conversion.
        flicker->beginTime = layers[i]->convertTime(start + delays[i], nullptr);
        // Holds the first value, 0, until the layer's delay is over; otherwise it would show
        // before the wave reaches it.
        flicker->fillMode = FillMode::backwards;
        flicker->removedOnCompletion = true;
        layers[i]->addAnimation(flicker, kPowerUpKey);
    }
}

}  // namespace vorn
