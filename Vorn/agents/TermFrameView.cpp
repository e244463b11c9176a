/*
 * Draws the frame of a terminal tile, either as a bar of coloured blocks with a status column down
 * the left edge or as a light header with a meter. Setters store a value and ask for a redraw,
 * several of them only when the value changed, and draw() reads the stored fields. While the state
 * is "waiting", a timer flips a flag that dims the state block and the first history cell. The
 * light drawing records the cap's rectangle, which clicks and cursor zones use later, so it has to
 * run before the cap can be hit.
 */
#include "Vorn/agents/TermFrameView.h"

#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/Transition.h"
#include "Platform/ui/Window.h"
#include "Vorn/instruments/StatusMeter.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agents/TermFrameLayout.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace L = TermFrameLayout;

namespace {

bool reduceMotion() { return NSWorkspace::shared().accessibilityDisplayShouldReduceMotion(); }

// Read at each drawing, so an alert recolours the bar at the next redraw; nothing here asks for
// that redraw.
SRGBColour barInk() { return Theme::alertActive ? Theme::palette().alert : Theme::palette().band; }

void fillRect(GraphicsContext& ctx, const CGRect& rect, const SRGBColour& colour) {
    ctx.setFillColor(toColor(colour));
    ctx.fill(rect);
}

// One line of the bar: upper case, in the display face, on the block's fill, centred on the bar.
void barText(const View& view, GraphicsContext& ctx, const std::string& text, double size, double kern,
             const SRGBColour& fill, double x, double width, TextAlignment alignment) {
    // Callers clamp the width at 0 in a narrow tile, so an empty space for the text is an ordinary
    // case.
    if (width <= 0 || text.empty()) return;
    AttributedString line(UnicodeText::upper(text), TextAttributes(Theme::display(size), toColor(Theme::ink(fill)), kern));
    TextLayout::Options options;
    options.width = width;
    options.alignment = alignment;
    options.truncation = TextTruncation::middle;
    view.drawText(ctx, line, CGRect(x, 0, width, L::kBarHeight), options);
}

}  // namespace

Color TermFrameView::colour(const std::string& state) { return toColor(L::stateColour(Theme::palette(), state)); }

// The handle holds this view's address. The blink timer keeps only a weak copy of it, which
// expires with the view, so a late tick does not reach a destroyed object.
TermFrameView::TermFrameView(CGRect frame)
    : View(frame), meter_(std::make_shared<StatusMeter>()), alive_(std::make_shared<TermFrameView*>(this)) {
    // soften() adds its fade to the layer, so the view must have one.
    setWantsLayer(true);
}

TermFrameView::~TermFrameView() { stopBlink(); }

void TermFrameView::setCrew(const std::string& crew) {
    if (crew != crew_) soften(0.4);
    crew_ = crew;
    setNeedsDisplay();
}

// The gauges are set again at every tick with mostly the same values: only a change is drawn, so
// that a desk at rest draws nothing.
void TermFrameView::setState(const std::string& state) {
    if (state != state_) {
        soften(0.45);
        state_ = state;
        setNeedsDisplay();
    }
    // Runs for an unchanged state too: a blink that was held back while motion was reduced can
    // then start at a later call.
    armBlink();
}

void TermFrameView::setCommand(const std::string& command) {
    if (command == command_) return;
    command_ = command;
    setNeedsDisplay();
}

void TermFrameView::setRam(const std::string& ram) {
    if (ram == ram_) return;
    ram_ = ram;
    setNeedsDisplay();
}

void TermFrameView::setCtx(const std::string& ctx) {
    if (ctx == ctx_) return;
    ctx_ = ctx;
    setNeedsDisplay();
}

void TermFrameView::setCtxFraction(std::optional<double> fraction) {
    if (fraction == ctxFraction_) return;
    ctxFraction_ = fraction;
    setNeedsDisplay();
}

void TermFrameView::setLight(bool light) {
    light_ = light;
    setNeedsDisplay();
    if (light && !meter_->superview()) addSubview(meter_);
    setNeedsLayout();
}

void TermFrameView::setTitle(const std::string& title) {
    title_ = title;
    setNeedsDisplay();
}

void TermFrameView::setGroundAlpha(double alpha) {
    groundAlpha_ = alpha;
    setNeedsDisplay();
}

void TermFrameView::setOnCap(std::function<void()> action) {
    onCap_ = std::move(action);
    setNeedsDisplay();
    // The pointing hand is offered only while there is an action, so the cursor zones must be
    // rebuilt when one is set or removed.
    if (window()) window()->invalidateCursorRectsForView(*this);
}

void TermFrameView::setCapOpen(bool open) {
    if (open != capOpen_) soften(0.2);
    capOpen_ = open;
    setNeedsDisplay();
}

void TermFrameView::push(const std::string& state) {
    // A steady state pushed into a full column changes none of the cells it shows.
    const size_t shown = L::columnCells(0, bounds().height()).size();
    auto visible = [&] {
        return std::vector<std::string>(history_.begin(), history_.begin() + std::min(shown, history_.size()));
    };
    // Only the cells in view are compared. With 40 cells and 200 states held, a difference at
    // place 41 or beyond causes no redraw.
    const auto before = visible();
    L::push(history_, state);
    if (visible() != before) setNeedsDisplay();
}

void TermFrameView::setHistory(std::vector<std::string> history) {
    // Cut before the comparison, so a longer list whose first 200 entries equal the ones held
    // draws nothing. The front is kept because the column shows the history from there.
    if (history.size() > 200) history.resize(200);
    if (history == history_) return;
    history_ = std::move(history);
    setNeedsDisplay();
}

// Called before the redraw is asked for, so that the change fades in. With reduced motion there is
// no fade and the new picture shows at once.
void TermFrameView::soften(double duration) {
    if (reduceMotion()) return;
    auto fade = Transition::make(Transition::Type::fade);
    fade->duration = duration;
    fade->timingFunction = TimingFunction(0.25, 0.1, 0.25, 1.0);
    layer()->addAnimation(fade, "soften");
}

void TermFrameView::armBlink() {
    if (state_ != "waiting") {
        stopBlink();
        // Back to the bright half; otherwise a blink stopped while dimmed would leave the next
        // "waiting" to begin dimmed.
        blinkOn_ = true;
        return;
    }
    // A running timer is left alone, since starting it afresh at each setState() would keep
    // putting off the next flip.
    if (blinkTimer_ != 0 || reduceMotion()) return;
    std::weak_ptr<TermFrameView*> weak = alive_;
    blinkTimer_ = RunLoop::main().every(0.7, [weak] {
        if (auto view = weak.lock()) (*view)->blinkStep();
    });
}

void TermFrameView::stopBlink() {
    if (blinkTimer_ != 0) RunLoop::main().cancel(blinkTimer_);
    // Zero stands for no timer, which lets this be called again, and from the destructor, without
    // harm.
    blinkTimer_ = 0;
}

void TermFrameView::blinkStep() {
    // The timer goes on while the desk is held still, and the blink resumes later from the same
    // half.
    if (PerfStill::still()) return;
    soften(0.6);
    blinkOn_ = !blinkOn_;
    setNeedsDisplay();
}

void TermFrameView::layout() {
    View::layout();
    // The meter starts at 38, below the strip that drawLight() ends at 33, and stops 6 short of
    // the bottom: a height of 100 gives 56, and a height under 44 gives 0.
    if (light_) meter_->setFrame(CGRect(0, 38, 16, std::max(bounds().height() - 44, 0.0)));
}

void TermFrameView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    // The click is converted first because the cap's rectangle is in this view's coordinates.
    // Without an action the click goes on to the base class.
    if (onCap_ && L::capHit(toRect(capRect_), Point{p.x, p.y})) {
        onCap_();
        return;
    }
    View::mouseDown(e);
}

void TermFrameView::resetCursorRects() {
    // The negative inset widens the zone by 4 on each side.
    if (onCap_) addCursorRect(capRect_.insetBy(-4, -4), "pointingHand");
}

void TermFrameView::draw(GraphicsContext& ctx, const CGRect&) {
    if (light_) drawLight(ctx);
    else drawTerminal(ctx);
}

void TermFrameView::drawTerminal(GraphicsContext& ctx) {
    const Palette& p = Theme::palette();
    const double W = bounds().width();
    if (groundAlpha_ > 0) fillRect(ctx, CGRect(0, 0, W, bounds().height()), p.ground.withAlpha(groundAlpha_));
    const SRGBColour ink = barInk();

    // The elbow: the bar along the top turning down the left edge.
    Path elbow;
    elbow.moveTo({0, 0});
    elbow.lineTo({W, 0});
    elbow.lineTo({W, 28});
    elbow.lineTo({30, 28});
    // Both control points lie on the corner (16, 28), which rounds the inside of the elbow between
    // 30 across and 42 down.
    elbow.curveTo({16, 28}, {16, 28}, {16, 42});
    elbow.lineTo({16, 48});
    elbow.lineTo({0, 48});
    elbow.closeSubpath();
    ctx.setFillColor(toColor(ink));
    ctx.fill(elbow);

    const L::Bar b = L::bar(W);
    const double H = L::kBarHeight;

    const SRGBColour crewFill = L::tone(ink, 0.38);
    fillRect(ctx, CGRect(0, 0, b.crewWidth, H), crewFill);
    // The elbow's ink already lies under the whole bar, so the gaps between blocks have to be
    // painted in the ground colour.
    fillRect(ctx, CGRect(b.crewWidth, 0, L::kGap, H), p.ground);
    // Leaves 8 on either side: a block 100 wide gives the text 84, and one 10 wide gives 0, so
    // barText() draws nothing.
    barText(*this, ctx, crew_, 16, 1.28, crewFill, 8, std::max(b.crewWidth - 16, 0.0), TextAlignment::center);

    SRGBColour stateInk = L::stateColour(p, state_);
    if (state_ == "waiting" && !blinkOn_) stateInk = L::blinkDimmed(stateInk, p);
    // The quiet states take the panel colour instead of their own. The text colour is derived from
    // this fill, so it follows.
    const SRGBColour stateFill = state_ == "idle" || state_ == "linking" ? p.panel : stateInk;
    fillRect(ctx, CGRect(b.stateX, 0, L::kStateWidth, H), stateFill);
    fillRect(ctx, CGRect(b.stateX + L::kStateWidth, 0, L::kGap, H), p.ground);
    barText(*this, ctx, state_, 14, 1.12, stateFill, b.stateX + 8, 88, TextAlignment::center);

    fillRect(ctx, CGRect(b.commandX, 0, b.commandWidth, H), ink);
    fillRect(ctx, CGRect(b.commandX + b.commandWidth, 0, L::kGap, H), p.ground);
    barText(*this, ctx, command_, 14, 1.12, ink, b.commandX + 8, std::max(b.commandWidth - 16, 0.0), TextAlignment::left);

    const SRGBColour memoryFill = L::tone(ink, -0.25);
    fillRect(ctx, CGRect(b.memoryX, 0, L::kMemoryWidth, H), memoryFill);
    fillRect(ctx, CGRect(b.memoryX + L::kMemoryWidth, 0, L::kGap, H), p.ground);
    barText(*this, ctx, ram_, 14, 1.12, memoryFill, b.memoryX + 8, 88, TextAlignment::center);

    const SRGBColour contextFill = L::tone(ink, 0.2);
    fillRect(ctx, CGRect(b.contextX, 0, b.contextWidth, H), contextFill);
    // The text gets 55% of the block less the margins, 94 of 200, and the gauge is drawn in the
    // same block after it.
    barText(*this, ctx, ctx_, 14, 1.12, contextFill, b.contextX + 8, std::max(0.55 * b.contextWidth - 16, 0.0),
            TextAlignment::left);

    // Without a fraction there is no gauge at all, not even an empty track.
    if (ctxFraction_) {
        const SRGBColour contextInk = Theme::ink(contextFill);
        ctx.setFillColor(toColor(contextInk.withAlpha(0.25)));
        ctx.fill(Path::roundedRect(toCGRect(b.track), 3));
        SRGBColour fill = contextInk;
        switch (L::gaugeTint(*ctxFraction_)) {
        case L::GaugeTint::alert: fill = p.alert; break;
        case L::GaugeTint::amber: fill = L::kWaiting; break;
        case L::GaugeTint::ink: break;
        }
        ctx.setFillColor(toColor(fill));
        ctx.fill(Path::roundedRect(toCGRect(L::gaugeFill(b, *ctxFraction_)), 3));
    }

    drawStatusColumn(ctx, L::kColumnTop);
}

void TermFrameView::drawLight(GraphicsContext& ctx) {
    const Palette& p = Theme::palette();
    const double W = bounds().width();
    if (groundAlpha_ > 0) fillRect(ctx, CGRect(0, 0, W, bounds().height()), p.ground.withAlpha(groundAlpha_));
    const SRGBColour ink = barInk();
    const CGRect cap = toCGRect(L::capRect(W));
    Skin::current().header(ctx, bounds(), title_, L::lightInfo(ram_, ctx_), ctxFraction_, cap);
    capRect_ = cap;

    if (onCap_) {
        // The sign is placed from the right edge: at a width of 300 its box runs from 269.5 to
        // 282.5.
        const double x = W - 36;
        ctx.saveGState();
        ctx.setStrokeColor(toColor(Theme::ink(ink)));
        ctx.setFillColor(toColor(Theme::ink(ink)));
        ctx.setLineWidth(1.3);
        const CGRect g(x + 5.5, 9.5, 13, 11);
        ctx.stroke(Path::roundedRect(g, 1.5));
        Path divider;
        divider.moveTo({g.maxX() - 3.9, g.minY()});
        divider.lineTo({g.maxX() - 3.9, g.maxY()});
        ctx.stroke(divider);
        const double mid = g.midY();
        const double left = g.minX() + 2.2;
        const double right = g.maxX() - 5.9;
        ctx.setLineCap(LineCap::round);
        Path shaft;
        shaft.moveTo({left, mid});
        shaft.lineTo({right, mid});
        ctx.stroke(shaft);
        Path arrow;
        // Open, the head's tip sits at the right end of the shaft; closed, at the left end. Its
        // base is 2.6 behind the tip.
        if (capOpen_) {
            arrow.moveTo({right, mid});
            arrow.lineTo({right - 2.6, mid - 2.4});
            arrow.lineTo({right - 2.6, mid + 2.4});
        } else {
            arrow.moveTo({left, mid});
            arrow.lineTo({left + 2.6, mid - 2.4});
            arrow.lineTo({left + 2.6, mid + 2.4});
        }
        arrow.closeSubpath();
        ctx.fill(arrow);
        ctx.restoreGState();
        // The cap moves with the width, so zones built before this drawing may be out of place.
        if (window()) window()->invalidateCursorRectsForView(*this);
    }
    fillRect(ctx, CGRect(0, 29, 16, 4), ink);
}

void TermFrameView::drawStatusColumn(GraphicsContext& ctx, double top) {
    const Palette& p = Theme::palette();
    const auto cells = L::columnCells(top, bounds().height());
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cells without a state keep this faint fill, so the column shows its full length even
        // with a short history.
        SRGBColour fill = p.text.withAlpha(0.06);
        if (i < history_.size() && !history_[i].empty()) {
            fill = L::stateColour(p, history_[i]);
            // Only the first cell blinks, in step with the state block, as both read the same
            // flag.
            if (i == 0 && history_[i] == "waiting" && !blinkOn_) fill = L::blinkDimmed(fill, p);
        }
        ctx.setFillColor(toColor(fill));
        ctx.fill(Path::roundedRect(CGRect(L::kCellX, cells[i], L::kCellWidth, L::kCellHeight), L::kCellRadius));
    }
    if (!history_.empty()) {
        ctx.setFillColor(Color::white());
        // A dot 10 wide starting at 3 has its centre at 8, the middle of the 16 wide edge.
        ctx.fill(Path::ellipse(CGRect(3, top + 6, 10, 10)));
    }
}

}  // namespace vorn
