/*
 * Draws the action ring as a tree of layers and moves it through its reveal and hide motions.
 * rebuild() makes the tree from the public fields, and the paint functions then recolour the
 * existing layers, so a change of selection needs no new shapes. Children of a slice go through
 * setOuter(), which builds the outer band. play() runs a timer that hands its progress to apply(),
 * and apply() sets transforms and opacities for that one instant. The hub label is shared: a
 * selected child's name takes it over, and paintSelection() gives it back to the ring.
 */
#include "Vorn/ring/RingView.h"

#include <cmath>
#include <numbers>

#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/layout/RingGeometry.h"
#include "VornCore/layout/RingNames.h"
#include "VornCore/theme/Contrast.h"

namespace vorn {

namespace {

namespace G = RingGeometry;
// Side of the square in points, and the height that at() and box() subtract from to turn y-up
// geometry into y-down layer positions.
constexpr double kSide = G::side;

// The ring's geometry is measured with y up from the lower left; layers run y down from the top.
CGPoint at(double x, double y) { return CGPoint(x, kSide - y); }
// Takes the lower left corner, as the ring's geometry does, and returns a rectangle whose origin
// is the upper left, hence the extra minus h. With a side of 440, box(184, 228, 72, 12) starts at
// y = 440 - 228 - 12 = 200.
CGRect box(double x, double y, double w, double h) { return CGRect(x, kSide - y - h, w, h); }
CGPoint polar(double degrees, double r) {
    auto p = G::pointAt(degrees, r);
    return at(p.x, p.y);
}
// Degrees clockwise from 12 o'clock to the layer space's angle (from +x towards +y, which is down).
double radians(double degrees) { return (degrees - 90) * std::numbers::pi / 180; }

// Traces the outer arc forwards, steps in to the inner radius and returns along the inner arc
// backwards. The opposite direction of the second arc is what makes one closed band segment
// instead of a shape that crosses itself.
Path annularWedge(double start, double end, double inner, double outer) {
    Path p;
    CGPoint c(G::centre, G::centre);
    p.moveTo(polar(start, outer));
    p.addArc(c, outer, radians(start), radians(end), false);
    p.lineTo(polar(end, inner));
    p.addArc(c, inner, radians(end), radians(start), true);
    p.closeSubpath();
    return p;
}

// Needs no y flip, because a circle about the centre of the square is its own mirror image.
Path circle(double r) { return Path::ellipse(CGRect(G::centre - r, G::centre - r, 2 * r, 2 * r)); }

// The alpha argument multiplies the colour's own alpha, so a half transparent colour asked for at
// 0.5 comes out at 0.25.
Color colour(const SRGBColour& c, double alpha = 1) { return Color::rgb(c.r, c.g, c.b, c.a * alpha); }
Color amber() { return Color::rgb(1.0, 176.0 / 255, 0.0); }

// Falls back to 2 when the view has no window or screen, which matches the scale renderPNG() draws
// at, so text and symbols stay sharp off screen.
double backingScale(const View& view) {
    if (view.window())
        if (auto screen = view.window()->screen()) return screen->backingScaleFactor;
    return 2;
}

Font textFont(double size) {
    return Theme::cassette ? Font::monospacedSystem(size, Font::Weight::semibold) : Theme::display(size);
}

std::shared_ptr<TextLayer> textLayer(const CGRect& frame, double size, double scale) {
    auto t = TextLayer::make();
    t->setFrame(frame);
    t->font = textFont(size);
    t->fontSize = size;
    t->alignmentMode = TextAlignment::center;
    t->truncationMode = TextTruncation::end;
    t->contentsScale = scale;
    return t;
}

// A shadow with no offset spreads evenly on all sides and so reads as a glow. An opacity of 0
// switches an earlier glow off.
void glow(Layer& layer, const Color& color, double opacity, double radius) {
    layer.shadowColor = color;
    layer.shadowOpacity = opacity;
    layer.shadowRadius = radius;
    layer.shadowOffset = CGSize(0, 0);
}

// Turns off implicit layer animations for the enclosing scope. The destructor commits, so early
// returns keep begin and commit paired. Without it, property changes would ease in by themselves
// and trail behind the frames apply() sets.
struct NoActions {
    NoActions() {
        Transaction::begin();
        Transaction::setDisableActions(true);
    }
    ~NoActions() { Transaction::commit(); }
};

}  // namespace

RingView::RingView(CGRect frame) : View(frame) {
    setWantsLayer(true);
    for (auto* fixed : {stage.get(), hubGroup.get(), outerLayer.get()}) fixed->borderColor.reset();
}

// Cancels the timer, which would otherwise go on firing with no view left to move.
RingView::~RingView() { stopMotion(); }

void RingView::mouseDown(const Event& e) {
    if (onClick) onClick(convertFromWindow(e.locationInWindow));
}

// Collects small deltas until they pass 12 in either direction, then sends one step and drops the
// remainder. Three events of 5 add up to 15 and give one step of -1; a single event of 40 also
// gives just one step.
void RingView::scrollWheel(const Event& e) {
    scrollAccum_ += e.scrollingDeltaY;
    if (std::abs(scrollAccum_) > 12) {
        int step = scrollAccum_ > 0 ? -1 : 1;
        scrollAccum_ = 0;
        if (onScroll) onScroll(step);
    }
}

// Reduced motion is tested first, so it wins over the cassette chrome.
RingMotion::Style RingView::style() {
    if (MotionPreference::reduceMotion()) return RingMotion::Style::fade;
    return Theme::cassette ? RingMotion::Style::crt : RingMotion::Style::iris;
}

// Recreates the layers that depend on the slices and the theme, and reuses the fixed ones (stage,
// hub group, outer layer, texts, scan, flash). Sublayers are added from back to front: disc, outer
// band, cells, hub, scan, flash. Call it after changing slices, ring name, ring count or theme; it
// does nothing until the view has a layer.
void RingView::rebuild() {
    if (!layer()) return;
    NoActions noActions;
    const Palette& palette = Theme::palette();
    CGRect full(0, 0, kSide, kSide);
    double scale = backingScale(*this);
    if (!stage->superlayer()) layer()->addSublayer(stage);
    stage->setFrame(full);
    stage->removeAllSublayers();
    hubGroup->removeAllSublayers();
    wedges.clear();
    glyphs.clear();
    cells.clear();
    dots.clear();

    disc = ShapeLayer::make();
    disc->setFrame(full);
    disc->path = Path::ellipse(box(84, 84, 272, 272));
    disc->fillColor = colour(palette.ground, 0.55);
    stage->addSublayer(disc);

    outerLayer->setFrame(full);
    stage->addSublayer(outerLayer);
    // Runs while wedges is still empty, so paintOuter() inside it does not go on to
    // paintSelection() before the cells exist.
    buildOuter();

    for (int i = 0; i < Ring::slots; ++i) {
        // Each slot gets a cell holding its wedge and glyph, so apply() can scale, turn and fade
        // both as one. The cell fills the whole square, which makes those transforms work about
        // the ring's centre.
        auto cell = Layer::make();
        cell->setFrame(full);
        cell->shadowOffset = CGSize(0, 0);
        stage->addSublayer(cell);
        cells.push_back(cell);
        auto wedge = ShapeLayer::make();
        wedge->setFrame(full);
        auto span = G::wedge(i, Ring::slots);
        wedge->path = annularWedge(span.start, span.end, G::hubRadius, G::innerRadius);
        wedge->lineWidth = 1;
        cell->addSublayer(wedge);
        wedges.push_back(wedge);
        // An empty slot still gets a glyph layer, without a frame, so that cells, wedges and
        // glyphs share the slot number as their index.
        std::shared_ptr<Layer> glyph = Layer::make();
        glyph->contentsScale = scale;
        const RingSlice* slice = i < int(slices.size()) && slices[i] ? &*slices[i] : nullptr;
        if (slice) {
            // Slots sit 45 degrees apart, clockwise from 12 o'clock: slot 0 is at the top and slot
            // 2, at 90 degrees, is at 3 o'clock.
            auto c = G::pointAt(i * 45.0, G::glyphRadius);
            // A symbol is drawn into the glyph layer's own contents, while the fallback label is a
            // text sublayer. paintGlyph() tells the two apart by whether the layer has sublayers.
            if (slice->symbol && SystemSymbols::exists(*slice->symbol)) {
                glyph->setFrame(box(c.x - 13, c.y - 13, 26, 26));
                glyph->contentsGravity = ContentsGravity::resizeAspect;
            } else {
                glyph->setFrame(box(c.x - 34, c.y - 8, 68, 16));
                auto text = textLayer(CGRect(0, 0, 68, 16), Theme::cassette ? 11 : 12, scale);
                text->string = G::glyphText(slice->label);
                glyph->addSublayer(text);
            }
        }
        cell->addSublayer(glyph);
        glyphs.push_back(glyph);
    }

    hubGroup->setFrame(full);
    stage->addSublayer(hubGroup);
    auto hub = ShapeLayer::make();
    hub->setFrame(full);
    hub->path = Path::ellipse(box(180, 180, 80, 80));
    hub->fillColor = colour(palette.ground, 0.94);
    hub->strokeColor = colour(palette.primary, 0.7);
    hub->lineWidth = 1.5;
    hubGroup->addSublayer(hub);
    auto setupText = [&](TextLayer& t, const CGRect& frame, double size, bool wraps) {
        t.setFrame(frame);
        t.font = textFont(size);
        t.fontSize = size;
        t.alignmentMode = TextAlignment::center;
        t.truncationMode = TextTruncation::end;
        t.isWrapped = wraps;
        t.contentsScale = scale;
        t.borderColor.reset();
    };
    setupText(*hubTitle, box(184, 228, 72, 12), 9, false);
    setupText(*hubLabel, box(183, 200, 74, 28), 11, true);
    hubGroup->addSublayer(hubTitle);
    hubGroup->addSublayer(hubLabel);
    // With a single ring there is nothing to switch to, so no dots are drawn.
    if (ringCount > 1) {
        for (int i = 0; i < ringCount; ++i) {
            auto dot = Layer::make();
            dot->setFrame(box(G::dotX(i, ringCount), G::dotY, G::dotSize, G::dotSize));
            dot->cornerRadius = 2.5;
            dot->backgroundColor = i == ringIndex ? colour(palette.primary) : colour(palette.text, 0.25);
            hubGroup->addSublayer(dot);
            dots.push_back(dot);
        }
    }

    // The scan line and the flash start invisible and show only when a motion frame gives them
    // opacity. They are added last so that they lie over the hub and the wedges.
    scan->setFrame(full);
    scan->opacity = 0;
    scan->fillColor.reset();
    scan->strokeColor = colour(palette.primary);
    scan->lineWidth = 2;
    glow(*scan, colour(palette.primary), 0.9, 10);
    flash->setFrame(full);
    flash->opacity = 0;
    flash->path = Path::ellipse(box(84, 84, 272, 272));
    flash->fillColor = colour(palette.primary.blended(0.35, SRGBColour::white()));
    glow(*flash, colour(palette.primary), 0.9, 14);
    stage->addSublayer(scan);
    stage->addSublayer(flash);

    paintSelection();
    // The flag works once: it is cleared before playing, so later rebuilds of a shown ring do not
    // repeat the reveal.
    if (revealOnBuild) {
        revealOnBuild = false;
        play({RingMotion::Kind::reveal, std::nullopt});
    } else if (motion) {
        // The new cells start in their resting state, so a motion still under way is applied again
        // at its present progress. A duration of zero counts as finished, which also avoids
        // dividing by it.
        double t = motionDuration > 0 ? std::min((currentMediaTime() - motionStart) / motionDuration, 1.0) : 1.0;
        apply(*motion, t);
    }
}

// Replaces the whole band from outerParent and outerChildren, leaving it empty when either is
// missing. It sizes its layers from outerLayer's bounds, which rebuild() sets before calling it.
void RingView::buildOuter() {
    outerLayer->removeAllSublayers();
    outerWedges.clear();
    outerGlyphs.clear();
    if (!outerParent || outerChildren.empty()) return;
    const Palette& palette = Theme::palette();
    // The fan-out plays only in a window, with no reveal or hide running and reduced motion off.
    // It is an explicit animation from 0.9 to full size, and the layer's own values are left at
    // their resting state.
    if (window() && !motion && !MotionPreference::reduceMotion()) {
        auto grow = BasicAnimation::make("transform");
        grow->fromValue = AffineTransform::scale(0.9, 0.9);
        grow->toValue = AffineTransform::identity();
        auto fade = BasicAnimation::make("opacity");
        fade->fromValue = 0.0;
        fade->toValue = 1.0;
        auto group = AnimationGroup::make();
        group->animations = {grow, fade};
        group->duration = 0.14;
        group->timingFunction = TimingFunction::named(TimingFunction::Name::easeOut);
        outerLayer->addAnimation(group, "fan");
    }
    auto band = ShapeLayer::make();
    band->setFrame(outerLayer->bounds);
    // Two circles about the centre, of radius 204 and 136, are filled by the even-odd rule, so the
    // inner one becomes a hole and the disc below is not tinted twice.
    Path annulus = Path::ellipse(box(16, 16, 408, 408));
    annulus.addPath(Path::ellipse(box(84, 84, 272, 272)));
    band->path = annulus;
    band->fillRule = FillRule::evenOdd;
    band->fillColor = colour(palette.ground, 0.55);
    outerLayer->addSublayer(band);
    int n = int(outerChildren.size());
    double scale = backingScale(*this);
    for (int k = 0; k < n; ++k) {
        const RingSlice& child = outerChildren[size_t(k)];
        auto span = G::bandWedge(*outerParent, k, n);
        auto wedge = ShapeLayer::make();
        wedge->setFrame(outerLayer->bounds);
        wedge->path = annularWedge(span.start, span.end, G::bandInner, G::bandOuter);
        wedge->shadowOffset = CGSize(0, 0);
        outerLayer->addSublayer(wedge);
        outerWedges.push_back(wedge);
        auto c = G::pointAt(G::bandCentre(*outerParent, k, n), G::bandTextRadius);
        auto text = textLayer(box(c.x - 22, c.y - 8, 44, 16), 11, scale);
        // The dot marks the current choice among swatches; other current children are marked by
        // their stroke in paintOuter().
        text->string = child.shortText.value_or("") + (child.swatch && child.current ? " ●" : "");
        outerLayer->addSublayer(text);
        outerGlyphs.push_back(text);
    }
    paintOuter();
}

void RingView::setOuter(std::optional<int> parent, std::vector<RingSlice> children) {
    // The same parent with the same number of children counts as no change, so repeated calls
    // neither rebuild the band nor restart its fan-out.
    if (parent == outerParent && (!parent || children.size() == outerChildren.size())) return;
    outerParent = parent;
    outerChildren = parent ? std::move(children) : std::vector<RingSlice>{};
    // The selection belonged to the old children. Painting here hands the hub label back to the
    // ring, which buildOuter() would not do when it returns early for an empty band.
    if (outerSelected) {
        outerSelected.reset();
        paintOuter();
    }
    buildOuter();
}

// Recolours the wedges, glyphs and hub text from the current fields without making layers, so it
// suits every change of selection.
void RingView::paintSelection() {
    NoActions noActions;
    const Palette& palette = Theme::palette();
    for (int i = 0; i < int(wedges.size()); ++i) {
        const RingSlice* s = i < int(slices.size()) && slices[i] ? &*slices[i] : nullptr;
        bool isSelected = selected && *selected == i;
        Color fill = colour(palette.panel, 0.92), stroke = colour(palette.primary, 0.35), ink = colour(palette.text);
        double line = 1;
        // The cases are in order of precedence: an empty slot stays faint even when selected,
        // selection beats tone, and a waiting slice keeps its amber as the fill once selected.
        if (!s) {
            fill = colour(palette.panel, 0.28);
            stroke = colour(palette.primary, 0.1);
            ink = Color::clear();
        } else if (isSelected) {
            bool waiting = s->tone == RingSlice::Tone::waiting;
            fill = stroke = waiting ? amber() : colour(palette.primary);
            ink = colour(palette.ground);
        } else if (s->tone == RingSlice::Tone::waiting) {
            stroke = ink = amber();
            line = 1.5;
        } else if (s->tone == RingSlice::Tone::idle || s->tone == RingSlice::Tone::dead) {
            ink = colour(palette.text, 0.45);
        }
        wedges[i]->fillColor = fill;
        wedges[i]->strokeColor = stroke;
        wedges[i]->lineWidth = line;
        // Also runs for unselected wedges, with opacity 0, to put out the glow of the one selected
        // before.
        if (Theme::cassette) glow(*wedges[i], colour(palette.primary), isSelected && s ? 0.8 : 0, 8);
        if (s) paintGlyph(i, *s, ink);
    }
    hubTitle->string = ringName;
    hubTitle->foregroundColor = colour(palette.text, 0.6);
    bool anyWaiting = false;
    for (const auto& s : slices)
        if (s && s->tone == RingSlice::Tone::waiting) anyWaiting = true;
    // Null when nothing is selected, the index is out of range or the slot is empty; the hub then
    // shows the ring's summary or nothing.
    const RingSlice* chosen = selected && *selected >= 0 && *selected < int(slices.size()) && slices[*selected]
                                  ? &*slices[*selected]
                                  : nullptr;
    if (chosen) {
        hubLabel->string = chosen->label;
        hubLabel->foregroundColor = chosen->tone == RingSlice::Tone::waiting ? amber() : colour(palette.primary);
    } else {
        if (ringName == "AGENTS") {
            // The agents ring's slices are all agents (and at most one "MORE" slice).
            std::vector<std::optional<RingLooks::Slice>> looks;
            for (const auto& s : slices) {
                if (!s) continue;
                RingLooks::Slice l;
                l.tone = s->tone;
                l.agentPid = 0;
                looks.push_back(l);
            }
            hubLabel->string = RingLooks::agentsSummary(looks);
        } else {
            hubLabel->string = "";
        }
        hubLabel->foregroundColor = anyWaiting ? amber() : colour(palette.primary);
    }
    if (Theme::cassette) glow(*hubLabel, colour(palette.primary), 0.9, 4);
}

// Text only needs a new foreground colour, but a symbol is an image drawn in its colour, so it is
// made again for each new ink. If no image comes back, the former contents stay.
void RingView::paintGlyph(int slot, const RingSlice& slice, const Color& color) {
    if (slot >= int(glyphs.size())) return;
    Layer& glyph = *glyphs[slot];
    if (!glyph.sublayers().empty()) {
        if (auto text = std::dynamic_pointer_cast<TextLayer>(glyph.sublayers().front())) text->foregroundColor = color;
    } else if (slice.symbol && SystemSymbols::exists(*slice.symbol)) {
        if (auto image = SystemSymbols::image(*slice.symbol, 18, color, glyph.contentsScale)) glyph.contents = *image;
    }
    if (Theme::cassette) glow(glyph, color, 0.7, 3);
}

void RingView::paintOuter() {
    NoActions noActions;
    const Palette& palette = Theme::palette();
    // Bounded by both lists because setOuter() can paint after the children are replaced and
    // before the wedges are rebuilt.
    for (int k = 0; k < int(outerWedges.size()) && k < int(outerChildren.size()); ++k) {
        const RingSlice& child = outerChildren[size_t(k)];
        bool isSelected = outerSelected && *outerSelected == k;
        ShapeLayer& wedge = *outerWedges[k];
        // A swatch keeps its own colour even when selected, so that it can still be judged; its
        // selection shows in the stroke and the line width of 3.
        wedge.fillColor = child.swatch ? colour(*child.swatch)
                                       : (isSelected ? colour(palette.primary) : colour(palette.panel, 0.92));
        wedge.strokeColor = isSelected      ? colour(palette.text)
                            : child.current ? colour(palette.primary)
                                            : colour(palette.primary, 0.25);
        wedge.lineWidth = isSelected ? 3 : child.current ? 2 : 1;
        Color ink = isSelected ? colour(palette.ground) : colour(palette.text);
        if (child.swatch) {
            if (palette.family == ThemeFamily::dash) {
                ink = DASHSkin::amber();
            } else {
                // Chooses between the theme's ground and text colours by comparing their luminance
                // with the swatch's, since a swatch may be light or dark whatever the theme.
                auto lum = [](const SRGBColour& c) { return Contrast::luminance(c.r, c.g, c.b); };
                bool dark = Contrast::prefersDark(lum(*child.swatch), lum(palette.ground), lum(palette.text), 4.5);
                ink = colour(dark ? palette.ground : palette.text);
            }
        }
        if (k < int(outerGlyphs.size())) outerGlyphs[k]->foregroundColor = ink;
        if (isSelected || Theme::cassette)
            glow(wedge, child.swatch ? colour(*child.swatch) : colour(palette.primary), isSelected ? 0.9 : 0, 8);
    }
    if (outerSelected && *outerSelected < int(outerChildren.size())) {
        hubLabel->string = outerChildren[size_t(*outerSelected)].label;
        // With no child selected, the hub label goes back to the slot or the ring. The check skips
        // this while rebuild() has no wedges yet.
        hubLabel->foregroundColor = colour(palette.primary);
    } else if (!wedges.empty()) {
        paintSelection();
    }
}

void RingView::stopMotion() {
    if (motionTimer) RunLoop::main().cancel(motionTimer);
    motionTimer = 0;
}

// Starts a motion in place of any running one, whose done callback is then dropped. The new
// callback runs from the timer and not from this call, even when the duration is zero.
void RingView::play(Motion m, std::function<void()> done) {
    stopMotion();
    bool fired = m.fired.has_value();
    motionDuration = RingMotion::duration(m.kind, style(), fired);
    motionStart = currentMediaTime();
    motion = m;
    // Sets the first frame at once, so the ring is not seen in its resting state before the timer
    // first fires.
    apply(m, 0);
    // The timer holds the view weakly, so a running motion does not keep it alive.
    std::weak_ptr<View> weak = weak_from_this();
    motionTimer = RunLoop::main().every(1.0 / 120, [weak, done] {
        auto self = std::static_pointer_cast<RingView>(weak.lock());
        if (!self) return;
        double t = self->motionDuration > 0 ? std::min((currentMediaTime() - self->motionStart) / self->motionDuration, 1.0) : 1.0;
        Motion current = self->motion.value_or(Motion{});
        self->apply(current, t);
        if (t < 1) return;
        // The timer and the motion are cleared before done runs, so done may start another motion
        // without having it cancelled here.
        self->stopMotion();
        self->motion.reset();
        if (current.kind == RingMotion::Kind::reveal) self->apply(current, 1);
        if (done) done();
    });
}

// Sets everything the motion controls from the kind, style and progress alone, so frames can be
// applied in any order or singly, as rebuild() does.
void RingView::apply(const Motion& m, double progress) {
    NoActions noActions;
    auto f = RingMotion::frame(m.kind, style(), progress, m.fired);
    auto scaled = [](double sx, double sy) { return AffineTransform::scale(sx, sy); };
    stage->transform = scaled(f.stageScaleX, f.stageScaleY);
    stage->opacity = f.stageOpacity;
    // The disc is first made by rebuild(), so it is still null before that.
    if (disc) {
        disc->transform = scaled(f.discScale, f.discScale);
        disc->opacity = f.discOpacity;
    }
    hubGroup->transform = scaled(f.hubScale, f.hubScale);
    hubGroup->opacity = f.hubOpacity;
    hubTitle->opacity = hubLabel->opacity = f.hubTextOpacity;
    outerLayer->transform = AffineTransform::identity();
    outerLayer->opacity = f.outerOpacity;
    const Palette& palette = Theme::palette();
    for (int i = 0; i < int(cells.size()) && i < 8; ++i) {
        const auto& c = f.cells[size_t(i)];
        // Core Animation turns a positive angle counter-clockwise on screen; these layers run y down.
        cells[i]->transform = scaled(c.scale, c.scale).concatenating(AffineTransform::rotation(-c.rotation));
        cells[i]->opacity = c.opacity;
        glow(*cells[i], colour(palette.primary), c.glow, 14);
    }
    scan->opacity = f.scanOpacity;
    // Frames without a radius leave the former circle in place.
    if (f.scanRadius) scan->path = circle(*f.scanRadius);
    flash->opacity = f.flashOpacity;
}

// Draws the stage, not the view's own layer, at scale 2: a side of 440 points gives 880 pixels. A
// path where nothing exists yet skips the checks on existing files.
Result<void, std::string> RingView::renderPNG(const std::string& path) {
    if (path.empty()) return tl::unexpected(std::string("no path"));
    if (auto existing = FileSystem::attributes(path)) {
        if (!existing->regular) return tl::unexpected("refused: " + path + " exists and is not a regular file");
        // The length is given so that exactly eight bytes are compared. A file that is shorter or
        // cannot be opened leaves a head that does not match, and so is refused.
        static const std::string signature("\x89PNG\r\n\x1a\n", 8);
        std::string head;
        if (auto file = ReadOnlyFile::at(path, FollowLinks::no)) file->readAt(0, 8, head);
        if (head != signature)
            return tl::unexpected("refused: " + path + " exists and is not a PNG");
    }
    if (!layer()) return tl::unexpected(std::string("no layer"));
    Bitmap bitmap = renderLayerTree(*stage, currentMediaTime(), CGSize(kSide, kSide), 2);
    if (!bitmap.isValid()) return tl::unexpected(std::string("render failed"));
    return bitmap.writePNG(path);
}

}  // namespace vorn
