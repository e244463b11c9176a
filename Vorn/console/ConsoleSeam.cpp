// The seam round the rail's elbow pair (the notch cut into the outer band at the gap, the flows in
// the pair's colours above and below it, their cuts and the ears), the 16 spectrum bars standing in
// the gap, and the cassette ridge: seven stacked amber silhouettes of the last spectrum frames.
// Both live displays tick every 0.05 s while the spectrum switch is on and motion is not reduced.
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/ConsoleSeam.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {
constexpr double kTick = 0.05;
const Color kDarkAmber = Color::rgb255(138, 74, 12);
const Color kBrightAmber = Color::rgb255(255, 216, 74);

// The cassette look has its own fixed rail and bar sizes. Both are looked up on each call, so a
// change of look takes effect at the next notch redraw.
double railWidth() { return Theme::cassette ? 52 : Theme::sideRailWidth; }
double barHeight() { return Theme::cassette ? 30 : Theme::barHeight; }
}  // namespace

// The early return keeps an unchanged width from redrawing the seam.
void ConsoleSeam::setBandOuter(double outer) {
    if (outer == s.bandOuter) return;
    s.bandOuter = outer;
    Transaction::Scope quiet(true);
    updateSeamNotch();
}

// Can be called again at any time: it derives the notch, flows, cuts and ears from the current
// geometry, gap range, colours and band width, and reuses the same layers. In the cassette look,
// for example, the top limit is g.top + 30 + 46 plus the flow reserve.
void ConsoleSeam::updateSeamNotch() {
    const Geometry& g = s.g;
    double x = g.left + railWidth();
    double top = g.top + barHeight() + 46 + SeamPlan::flowReserve;
    double bottom = g.bottom - (Theme::cassette ? 4 : 12) - 48 - SeamPlan::flowReserve;
    // The plan may report a notch only when a gap range exists, because the ears below dereference
    // the range unchecked.
    auto plan = SeamPlan::notch(s.seamGapRange, s.seamColours.has_value(), s.bandOuter, x, top, bottom);
    Color ground = toColor(Theme::palette().ground);
    Layer& canvas = canvasLayer();
    // A hidden layer stays where it is in the tree with its old frame. A layer without a parent is
    // added when first shown, so the order of the calls below sets the stacking: cuts over flows,
    // flows over the notch.
    auto place = [&](const std::shared_ptr<Layer>& layer, bool shown, const Rect& frame, const Color& colour) {
        layer->hidden = !shown;
        if (!shown) return;
        layer->backgroundColor = colour;
        layer->setFrame(CGRect(frame.x, frame.y, frame.w, frame.h));
        layer->contentsScale = scale_;
        if (!layer->superlayer()) canvas.addSublayer(layer);
    };
    place(s.seamNotch, plan.notch, plan.notchFrame, ground);
    s.seamEars->hidden = !plan.notch;
    if (!plan.notch) {
        for (auto* l : {&s.seamFlowUp, &s.seamFlowDown, &s.seamCutUp, &s.seamCutDown}) (*l)->hidden = true;
        return;
    }
    if (s.seamColours) {
        place(s.seamFlowUp, plan.flows, plan.flowUp, s.seamColours->first);
        place(s.seamFlowDown, plan.flows, plan.flowDown, s.seamColours->second);
        place(s.seamCutUp, plan.flows, plan.cutUp, ground);
        place(s.seamCutDown, plan.flows, plan.cutDown, ground);
    } else {
        for (auto* l : {&s.seamFlowUp, &s.seamFlowDown, &s.seamCutUp, &s.seamCutDown}) (*l)->hidden = true;
    }
    // The ears soften the band's outer corners at the cut; re-added so they lie above the flows.
    auto [a, b] = *s.seamGapRange;
    // c is the band's outer edge. Each ear fills the sliver between the square corner and a curve
    // of radius o: with x = 100, o = 8 and a = 300, the curve runs from (100, 300) to (108, 292),
    // bending towards (108, 300).
    double o = s.bandOuter, c = x + o;
    Path ears;
    ears.moveTo({c, a - o});
    ears.lineTo({c, a});
    ears.lineTo({c - o, a});
    ears.quadCurveTo({c, a}, {c, a - o});
    ears.closeSubpath();
    ears.moveTo({c, b + o});
    ears.lineTo({c, b});
    ears.lineTo({c - o, b});
    ears.quadCurveTo({c, b}, {c, b + o});
    ears.closeSubpath();
    s.seamEars->path = ears;
    s.seamEars->fillColor = ground;
    s.seamEars->contentsScale = scale_;
    s.seamEars->hidden = false;
    s.seamEars->removeFromSuperlayer();
    canvas.addSublayer(s.seamEars);
}

// A running timer is kept, so repeated calls don't stack ticks. The timer holds the console
// weakly, and a tick after its end does nothing.
void ConsoleSeam::startSpectrum() {
    if (s.spectrumTimer || MotionPreference::reduceMotion()) return;
    std::weak_ptr<ConsoleWindow*> weak = alive_;
    s.spectrumTimer = RunLoop::main().every(kTick, [weak] {
        if (auto self = weak.lock()) (*self)->seam().tickSpectrum();
    });
}

// Zeroing the handle lets startSpectrum run again. Only the references to the bars are dropped
// here; the layers are not taken off their parent.
void ConsoleSeam::stopSpectrum() {
    if (s.spectrumTimer) RunLoop::main().cancel(s.spectrumTimer);
    s.spectrumTimer = 0;
    s.seamBars.clear();
}

void ConsoleSeam::tickSpectrum() {
    if (s.seamBars.empty() || !(s.seamBarMax > 0) || PerfStill::still() || PerfStill::spectrumZire()) return;
    SpectrumReading reading = ConsoleWindow::readSpectrum ? ConsoleWindow::readSpectrum() : SpectrumReading{};
    // Silence is drawn once, then skipped until sound returns. Bars created while the flag is set
    // therefore keep their built height until then.
    if (!reading.hearing && s.spectrumFlat) return;
    s.spectrumFlat = !reading.hearing;
    Transaction::Scope quiet(true);
    for (size_t i = 0; i < s.seamBars.size(); ++i) {
        double h = SeamPlan::barHeight(reading.bands, i, reading.hearing, s.seamBarMax);
        CGRect f = s.seamBars[i]->frame();
        // The foot stays at seamBarBase + 2 and the bar grows upwards: base 500 and h 20 give y
        // 482 to 502.
        s.seamBars[i]->setFrame(CGRect(f.minX(), s.seamBarBase + 2 - h, f.width(), h));
    }
}

// Old layers go first, so each call starts afresh. If the ridge can't be shown, its timer stops
// too; the frame history in s.ridge is not cleared here.
void ConsoleSeam::layoutRidge(const CGRect& rect) {
    for (auto& l : s.ridgeLayers) l->removeFromSuperlayer();
    s.ridgeLayers.clear();
    if (s.ridgeBox) s.ridgeBox->removeFromSuperlayer();
    s.ridgeBox.reset();
    if (!ConsoleWindow::spectrumOn || rect.height() < 120 || MotionPreference::reduceMotion()) {
        if (s.ridgeTimer) RunLoop::main().cancel(s.ridgeTimer);
        s.ridgeTimer = 0;
        s.ridgeRect = CGRect();
        return;
    }
    s.ridgeRect = rect;
    s.ridgeBox = Layer::make();
    // The box covers the whole canvas, so the paths can use the same coordinates as ridgeRect.
    s.ridgeBox->setFrame(canvasLayer().bounds);
    s.ridgeBox->name = "ridge";
    auto fade = GradientLayer::make();
    // The mask is 12 points wider on each side, leaving room for the front layer's glow.
    fade->setFrame(CGRect(rect.minX() - 12, rect.minY(), rect.width() + 24, rect.height()));
    fade->colors = {Color::clear(), Color::black(), Color::black(), Color::clear()};
    fade->locations = {0, 0.14, 0.86, 1};
    s.ridgeBox->setMask(fade);
    canvasLayer().addSublayer(s.ridgeBox);
    for (int i = 0; i < 7; ++i) {
        // t runs from 0 at the back to 1 at the front. Layer 3 has t = 0.5, which gives a blend of
        // 0.25 and an alpha of 0.775.
        double t = i / 6.0;
        auto layer = ShapeLayer::make();
        layer->fillColor = kDarkAmber.blendedOr(t * t, kBrightAmber).withAlpha(0.55 + 0.45 * t);
        layer->strokeColor.reset();
        layer->contentsScale = scale_;
        if (i == 6) {
            layer->shadowColor = kBrightAmber;
            layer->shadowOpacity = 0.8;
            layer->shadowRadius = 5;
            layer->shadowOffset = CGSize{0, 0};
        }
        s.ridgeBox->addSublayer(layer);
        s.ridgeLayers.push_back(layer);
    }
    // The new layers have no path yet, so a tick follows at once instead of after the first
    // interval.
    s.ridge.setFlat(false);
    tickRidge();
    // A timer from an earlier layout carries on, since each tick reads the current layers.
    if (!s.ridgeTimer) {
        std::weak_ptr<ConsoleWindow*> weak = alive_;
        s.ridgeTimer = RunLoop::main().every(kTick, [weak] {
            if (auto self = weak.lock()) (*self)->seam().tickRidge();
        });
    }
}

void ConsoleSeam::tickRidge() {
    if (s.ridgeLayers.empty() || PerfStill::still()) return;
    SpectrumReading reading = ConsoleWindow::readSpectrum ? ConsoleWindow::readSpectrum() : SpectrumReading{};
    std::vector<double> bands(reading.bands.begin(), reading.bands.end());
    // When the history reports nothing to redraw, the paths stay as they are.
    if (!s.ridge.tick(reading.hearing, bands)) return;
    Transaction::Scope quiet(true);
    // The shift falls by 3.5 per layer, from 21 for layer 0 to 0 for layer 6, the front one.
    for (size_t j = 0; j < s.ridgeLayers.size(); ++j) s.ridgeLayers[j]->path = ridgePath(s.ridge.frameFor(j), (6.0 - double(j)) * 3.5);
}

// Reads ridgeRect, so layoutRidge must have set it. The outline closes along the rectangle's left
// edge.
Path ConsoleSeam::ridgePath(const std::vector<double>& frame, double shift) const {
    const CGRect& r = s.ridgeRect;
    auto p = SeamPlan::ridgePoints(frame, shift, Rect{r.minX(), r.minY(), r.width(), r.height()});
    Path path;
    path.moveTo({r.minX(), r.minY()});
    path.lineTo({p[0].x, p[0].y});
    // Each curve ends midway between two points with the earlier point as its control, which keeps
    // the joins smooth: (10, 0) and (20, 8) give an end at (15, 4).
    for (size_t i = 1; i < p.size(); ++i)
        path.quadCurveTo({p[i - 1].x, p[i - 1].y}, {(p[i - 1].x + p[i].x) / 2, (p[i - 1].y + p[i].y) / 2});
    // The curves stop at the last midpoint, so this line reaches the final point. It needs at
    // least 32 points from ridgePoints.
    path.lineTo({p[31].x, p[31].y});
    path.lineTo({r.minX(), r.minY() + r.height()});
    path.closeSubpath();
    return path;
}

}  // namespace vorn
