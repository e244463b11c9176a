/*
 * Draws a row of status capsules from the right edge inwards, then fills the room left over with
 * label and value chips from the left. Drawing also records where each part landed, and clicks,
 * hover and tool tips work from those rectangles, so they match the last drawing and not data set
 * since. The setters store new values and ask for a redraw when what is shown would change. The
 * pipeline setter also keeps a timer going while there are runs, because the ages on show grow
 * without new data. Menus are built from the current data at the moment of the click.
 */
#include "Vorn/agenttile/ChipRow.h"

#include "VornCore/agenttile/ChipFacts.h"

#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/Transition.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/theme/MotionPreference.h"
#include "VornCore/text/Url.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/HomePath.h"

#include <algorithm>

namespace vorn {
namespace {

using TileDrawing::amber;

// The funnel glyph around the button's centre x.
Path funnel(double m, double h) {
    // Widths are fixed while heights scale with the row: for h = 20 the cone runs from y 4.8 to
    // 10.4 and the stem on to 16. The stem's left corner stops 1.8 short, at 14.2, which gives it
    // a slanted end.
    Path p;
    p.moveTo({m - 7, 0.24 * h});
    p.lineTo({m + 7, 0.24 * h});
    p.lineTo({m + 1.6, 0.52 * h});
    p.lineTo({m + 1.6, 0.8 * h});
    p.lineTo({m - 1.6, 0.8 * h - 1.8});
    p.lineTo({m - 1.6, 0.52 * h});
    p.closeSubpath();
    return p;
}

// One segment of the pipeline: a round left end on the first, a round right end on the last.
Path segment(const CGRect& r, bool roundLeft, bool roundRight) {
    // The outline runs along minY, down the right side, back along maxY and up the left. The arcs
    // sweep from -90 to 90 degrees on the right and from 90 to 270 on the left, so both bulge
    // outwards. A lone segment gets both and becomes a full capsule.
    const double radius = r.height() / 2;
    Path p;
    if (roundLeft) {
        p.moveTo({r.minX() + radius, r.minY()});
    } else {
        p.moveTo({r.minX(), r.minY()});
    }
    if (roundRight) {
        p.lineTo({r.maxX() - radius, r.minY()});
        p.addArc({r.maxX() - radius, r.midY()}, radius, -M_PI / 2, M_PI / 2, false);
    } else {
        p.lineTo({r.maxX(), r.minY()});
        p.lineTo({r.maxX(), r.maxY()});
    }
    if (roundLeft) {
        p.lineTo({r.minX() + radius, r.maxY()});
        p.addArc({r.minX() + radius, r.midY()}, radius, M_PI / 2, 3 * M_PI / 2, false);
    } else {
        p.lineTo({r.minX(), r.maxY()});
    }
    p.closeSubpath();
    return p;
}

}  // namespace

// `leftmost` carries the left edge of what has been placed so far, so the order of the steps sets
// the layout: the facts come last because they alone shrink or drop out when room is short.
void ChipRow::draw(GraphicsContext& ctx, const CGRect&) {
    const double w = bounds().width(), h = bounds().height();
    const Palette& palette = Theme::palette();
    const SRGBColour accent1 = Theme::accent(1);

    // 1. Funnel.
    funnelRect = CGRect(w - 38, 0, 38, h);
    const SRGBColour funnelColour = filterActive ? amber : accent1;
    // The inset is half of the 1.5 line width, so the outer half of the stroke stays inside the
    // view.
    const CGRect capsule = funnelRect.insetBy(0.75, 0.75);
    ctx.saveGState();
    // An open filter fills the capsule and an active one also turns it amber, so an active but
    // closed filter is still filled.
    if (filterActive || filterOpen) {
        TileDrawing::fillCapsule(ctx, capsule, funnelColour);
        ctx.setFillColor(toColor(Theme::ink(funnelColour)));
    } else {
        TileDrawing::strokeCapsule(ctx, capsule, funnelColour.withAlpha(0.7), 1.5);
        ctx.setFillColor(toColor(funnelColour));
    }
    ctx.fill(funnel(funnelRect.midX(), h));
    ctx.restoreGState();
    double leftmost = funnelRect.minX();

    // 2. Background work.
    bgRect = CGRect();
    // The rectangle was emptied just above, so a row with no background work keeps no clickable
    // area from an earlier drawing.
    if (!bg.work.empty() || !bg.listen.empty()) {
        const bool working = !bg.work.empty();
        // Two working and one listening give "BG · 2 · WATCH 1"; three listening alone give "WATCH
        // · 3", drawn as an outline instead of a filled capsule.
        std::string text = working ? "BG · " + std::to_string(bg.work.size()) : "WATCH · " + std::to_string(bg.listen.size());
        if (working && !bg.listen.empty()) text += " · WATCH " + std::to_string(bg.listen.size());
        const SRGBColour fill = TileDrawing::stateColour("shell");
        const SRGBColour ink = working ? Theme::ink(fill) : palette.text.withAlpha(0.6);
        const AttributedString label = TileDrawing::label(text, Theme::display(12), ink, 1);
        // 22 is 11 of padding at each end. In a row 400 wide the funnel starts at 362, so a label
        // 50 wide makes a capsule of 72 from 282 to 354, with a gap of 8.
        const double cw = label.width() + 22;
        bgRect = CGRect(leftmost - 8 - cw, 0, cw, h);
        if (working) TileDrawing::fillCapsule(ctx, bgRect.insetBy(0.75, 0.75), fill);
        else TileDrawing::strokeCapsule(ctx, bgRect.insetBy(0.75, 0.75), palette.text.withAlpha(0.35), 1.5);
        TileDrawing::drawLine(*this, ctx, label, CGRect(bgRect.minX() + 11, 0, label.width() + 2, h));
        leftmost = bgRect.minX();
    }

    // 3. Links.
    linksRect = CGRect();
    if (!links.empty()) {
        const AttributedString label =
            TileDrawing::label("LINKS · " + std::to_string(links.size()), Theme::display(12), accent1, 1);
        const double cw = label.width() + 22;
        linksRect = CGRect(leftmost - 8 - cw, 0, cw, h);
        TileDrawing::strokeCapsule(ctx, linksRect.insetBy(0.75, 0.75), accent1, 1.5);
        TileDrawing::drawLine(*this, ctx, label, CGRect(linksRect.minX() + 11, 0, label.width() + 2, h));
        leftmost = linksRect.minX();
    }

    // 4. Pipeline, 5. the room left for the facts.
    drawPipeline(ctx, h, leftmost);
    // With no pipeline the rectangle is empty and its minX is 0; using it untested would leave the
    // facts no room at all.
    if (pipeRect.width() > 0) leftmost = std::min(leftmost, pipeRect.minX());
    const double limit = leftmost - 8;

    // 6. Facts from the left.
    rects.clear();
    double x = 0;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const auto& [labelText, valueText] = chips[i];
        const AttributedString label = TileDrawing::label(labelText, Theme::display(11), Theme::ink(accent1), 1);
        const AttributedString value = TileDrawing::label(valueText, Font::system(11.5, Font::Weight::medium),
                                                          palette.text.withAlpha(0.85), 0);
        const double lw = label.width() + 16;
        const double room = limit - x - lw - 8;
        // Stops at the first chip whose value would get 40 or less. Later chips are not tried even
        // if they would fit, so the facts keep their order.
        if (room <= 40) break;
        double vw = value.width() + 16;
        // The first value is held to 260 so a long one cannot crowd out the rest. With a limit of
        // 500 and a label part of 40, room is 452; a value needing 300 gets 260, the chip is 300
        // wide and the next starts at 306.
        vw = i == 0 && room > 260 ? std::min(vw, 260.0) : std::min(vw, room);
        const CGRect chip(x, 0, lw + vw, h);
        ctx.saveGState();
        const Path shape = Path::roundedRect(chip, h / 2);
        ctx.setFillColor(toColor(palette.panel));
        ctx.fill(shape);
        // The clip rounds the left end of the square label block filled next. It is undone before
        // the text is drawn.
        ctx.clip(shape);
        ctx.setFillColor(toColor(accent1));
        ctx.fill(CGRect(x, 0, lw, h));
        ctx.restoreGState();
        TileDrawing::drawLine(*this, ctx, label, CGRect(x + 9, 0, lw - 9, h));
        TileDrawing::drawLine(*this, ctx, value, CGRect(x + lw + 7, 0, std::max(0.0, vw - 14), h));
        // Chips that did not fit get no entry, so mouseDown() and hoverTarget() cannot find them.
        rects[labelText] = chip;
        x += chip.width() + 6;
    }

    // 7. Tool tips.
    removeAllToolTips();
    // The tool tip text is the folder whatever the point, so the DIR chip is the one place that
    // registers for it.
    if (const auto dir = rects.find("DIR"); dir != rects.end()) addToolTip(dir->second);
}

// Draws the stages right-aligned, ending 8 left of `edge`. They are all measured first, since the
// starting x depends on the total width, and drawn in a second pass.
void ChipRow::drawPipeline(GraphicsContext& ctx, double h, double edge) {
    pipeRect = CGRect();
    // The pulse is taken off at each drawing and put back below if a stage is running, so it
    // disappears once the run ends.
    pipePulse->removeFromSuperlayer();
    const std::vector<ChipFacts::Segment> segments = ChipFacts::segments(pipeline, now());
    if (segments.empty()) return;
    const Palette& palette = Theme::palette();
    const SRGBColour accent1 = Theme::accent(1);
    using Look = ChipFacts::Segment::Look;
    struct Drawn {
        AttributedString text;
        std::optional<SRGBColour> fill;
        Look look;
        double width;
    };
    std::vector<Drawn> drawn;
    double total = 0;
    for (const auto& s : segments) {
        std::optional<SRGBColour> fill;
        SRGBColour ink = palette.text.withAlpha(0.35);
        // Passed and failed stages are filled; the other looks keep `fill` empty and are drawn as
        // outlines.
        switch (s.look) {
            case Look::none: break;
            case Look::running: ink = palette.primary; break;
            case Look::passed: fill = accent1; ink = Theme::ink(accent1); break;
            case Look::failed: fill = palette.alert; ink = Theme::ink(palette.alert); break;
            case Look::stopped: ink = palette.text.withAlpha(0.6); break;
        }
        AttributedString text = TileDrawing::label(s.text, Theme::display(12), ink, 1);
        const double w = text.width() + 20;
        total += w;
        drawn.push_back({std::move(text), fill, s.look, w});
    }
    // One gap of 3 fewer than there are stages: widths 60, 70 and 50 give 186, and an edge of 300
    // puts the start at 106. The early return above keeps the unsigned size() - 1 from wrapping on
    // an empty list.
    total += 3.0 * static_cast<double>(drawn.size() - 1);
    pipeRect = CGRect(edge - 8 - total, 0, total, h);
    double x = pipeRect.minX();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Drawn& d = drawn[i];
        const CGRect inset = CGRect(x, 0, d.width, h).insetBy(0.75, 0.75);
        const bool first = i == 0, last = i + 1 == drawn.size();
        const Path outline = segment(inset, first, last);
        ctx.saveGState();
        if (d.fill) {
            ctx.setFillColor(toColor(*d.fill));
            ctx.fill(outline);
        } else {
            ctx.setStrokeColor(toColor(d.look == Look::running ? palette.primary : palette.text.withAlpha(0.3)));
            ctx.setLineWidth(1.5);
            ctx.stroke(outline);
        }
        ctx.restoreGState();
        TileDrawing::drawLine(*this, ctx, d.text, CGRect(x + 10, 0, d.text.width() + 2, h));
        // There is a single pulse layer, so with several running stages it ends up on the last one
        // drawn. It needs the view's own layer as its parent.
        if (d.look == Look::running && layer()) {
            pipePulse->setFrame(inset);
            pipePulse->cornerRadius = first || last ? h / 2 : 0;
            pipePulse->backgroundColor = toColor(palette.primary.withAlpha(0.35));
            layer()->addSublayer(pipePulse);
            // The tint breathes from 0.15 to full and back in 1.8 seconds without end; with
            // reduced motion it stays steady.
            if (!MotionPreference::reduceMotion()) {
                auto breathe = BasicAnimation::make("opacity");
                breathe->fromValue = 0.15;
                breathe->toValue = 1.0;
                breathe->duration = 0.9;
                breathe->autoreverses = true;
                breathe->repeatCount = INFINITY;
                breathe->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
                pipePulse->addAnimation(breathe, "breathe");
            } else {
                pipePulse->removeAnimation("breathe");
            }
        }
        x += d.width + 3;
    }
}

std::string ChipRow::stringForToolTip(CGPoint) { return HomePath::abbreviated(cwd, home); }

std::string ChipRow::age(std::optional<Date> t, Date now) { return ChipFacts::age(t, now); }

// Takes the time from the main run loop's clock, the same loop that runs the minute timer, so ages
// in the row and in the pipeline menu share one source.
Date ChipRow::now() const { return RunLoop::main().clock().wallNow(); }

ChipRow::ChipRow(CGRect frame) : View(frame) {
    setWantsLayer(true);
    // The desk driver reads the row as its chips, each label with its value.
    static const bool readable = [] {
        // The static initializer runs once per process, so many rows still register one reader. It
        // returns nothing for other kinds of view, and it reads all the chips, including those
        // that did not fit in the drawing.
        TextsDriverCommand::addReader([](const View& view) -> std::optional<std::string> {
            const auto* row = dynamic_cast<const ChipRow*>(&view);
            if (!row) return std::nullopt;
            std::string text;
            for (const auto& [label, value] : row->chips) text += (text.empty() ? "" : "  ") + label + " " + value;
            return text;
        });
        return true;
    }();
    (void)readable;
}

ChipRow::~ChipRow() { stopAger(); }

// Also clears the handle, because setPipeline() takes a set handle to mean that the timer is
// running. Calling it with no timer does nothing.
void ChipRow::stopAger() {
    if (pipeAger) RunLoop::main().cancel(*pipeAger);
    pipeAger.reset();
}

void ChipRow::setBg(Background value) {
    if (value == bg) return;
    bg = std::move(value);
    setNeedsDisplay();
}

void ChipRow::setLinks(std::vector<LinkFinder::Harvested> value) {
    const auto urls = [](const std::vector<LinkFinder::Harvested>& list) {
        std::vector<std::string> out;
        for (const auto& l : list) out.push_back(l.url.absolute());
        return out;
    };
    // Compared before the move below replaces the old list. Other fields may differ without a
    // redraw, since the row shows just the count, but the new list is stored either way because
    // the menu is built from it.
    const bool changed = urls(value) != urls(links);
    links = std::move(value);
    if (changed) setNeedsDisplay();
}

void ChipRow::setPipeline(std::vector<AgentPipeline::Run> value) {
    if (value != pipeline) {
        pipeline = std::move(value);
        setNeedsDisplay();
    }
    // Outside the comparison above, so the timer follows whether there are runs, even when the
    // same list is set again. A running timer is kept, so frequent updates do not keep pushing
    // back its next tick.
    if (pipeline.empty()) {
        stopAger();
        return;
    }
    if (pipeAger) return;
    // The passed stages show their age: redraw once a minute while there are runs.
    std::weak_ptr<View> weak = weak_from_this();
    // The timer holds the view weakly, so it does not keep a removed row alive; the destructor
    // cancels it.
    pipeAger = RunLoop::main().every(60, [weak] {
        if (auto self = weak.lock()) self->setNeedsDisplay();
    });
}

void ChipRow::setFilter(bool open, bool active) {
    if (open == filterOpen && active == filterActive) return;
    filterOpen = open;
    filterActive = active;
    setNeedsDisplay();
}

void ChipRow::rebuildChips() {
    const auto fresh = ChipFacts::chips(cwd, lastMeta, lastCtx, liveMode);
    if (fresh == chips) return;
    // The fade is added before the new chips are stored and drawn, so it blends from the old
    // picture. Unchanged chips return earlier and do not fade.
    if (!MotionPreference::reduceMotion() && layer()) {
        auto fade = Transition::make(Transition::Type::fade);
        fade->duration = 0.35;
        fade->timingFunction = SwitchStrip::ease();
        layer()->addAnimation(fade, "chips");
    }
    chips = fresh;
    setNeedsDisplay();
}

// Tests the click against the rectangles of the last drawing. Capsule menus and the MODEL and MODE
// callbacks open 4 points below what was clicked, at its left edge.
void ChipRow::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    glow.press();
    // Returns the chip's rectangle instead of a plain yes, so the caller can place a menu under
    // it; a chip that was not drawn gives nothing.
    const auto chip = [&](const std::string& label) -> std::optional<CGRect> {
        const auto found = rects.find(label);
        if (found == rects.end() || !found->second.contains(p)) return std::nullopt;
        return found->second;
    };
    const auto below = [](const CGRect& r) { return CGPoint{r.minX(), r.maxY() + 4}; };
    if (chip("DIR") && !cwd.empty()) URLOpener::open(Url::file(cwd).absolute());
    if (const auto r = chip("MODEL"); r && onModel) onModel(*this, below(*r));
    if (const auto r = chip("MODE"); r && onMode) onMode(*this, below(*r));
    if (funnelRect.contains(p) && onFilter) onFilter();
    if (bgRect.width() > 0 && bgRect.contains(p)) backgroundMenu()->popUp(nullptr, below(bgRect), this);
    if (pipeRect.width() > 0 && pipeRect.contains(p)) pipelineMenu()->popUp(nullptr, below(pipeRect), this);
    if (linksRect.width() > 0 && linksRect.contains(p)) linksMenu()->popUp(nullptr, below(linksRect), this);
}

std::shared_ptr<Menu> ChipRow::backgroundMenu() const {
    auto menu = Menu::make();
    // Automatic enabling is turned off so that the disabled state set by hand on these information
    // lines stands.
    menu->autoenablesItems = false;
    const auto label = [&](const std::string& title) { menu->addItem(title)->isEnabled = false; };
    label("BACKGROUND · " + std::to_string(bg.work.size()) + " WORKING · " + std::to_string(bg.listen.size()) + " LISTENING");
    for (const auto& w : bg.work) label("⚙ " + w);
    for (const auto& l : bg.listen) label("◌ " + l);
    return menu;
}

std::shared_ptr<Menu> ChipRow::pipelineMenu() const {
    auto menu = Menu::make();
    menu->autoenablesItems = false;
    for (const auto& line : ChipFacts::pipelineMenu(pipeline, now())) menu->addItem(line)->isEnabled = false;
    return menu;
}

std::shared_ptr<Menu> ChipRow::linksMenu() const {
    auto menu = Menu::make();
    menu->autoenablesItems = false;
    menu->addItem(ChipFacts::linksHeading(links.size()))->isEnabled = false;
    for (const auto& entry : ChipFacts::linkEntries(links)) {
        // The URL is captured by value because the handler runs after the loop's entry is gone.
        auto open = menu->addItem(entry.title, [url = entry.url](MenuItem&) { URLOpener::open(url); });
        open->toolTip = entry.toolTip;
        auto copy = menu->addItem(entry.copyTitle, [url = entry.url](MenuItem&) {
            Pasteboard::general().clearContents();
            Pasteboard::general().setString(url);
        });
        // An alternate takes the place of the item just before it while Option is held, so each
        // copy item must directly follow its open item.
        copy->isAlternate = true;
        copy->keyEquivalentModifierMask = NSEventModifierFlagOption;
    }
    menu->addItem(MenuItem::separator());
    // The text is joined when the menu is built, so the copy matches the count in the item's title
    // even if the links change while the menu is open.
    std::string all;
    for (const auto& l : links) all += (all.empty() ? "" : "\n") + l.url.absolute();
    menu->addItem("Copy all " + std::to_string(links.size()), [all](MenuItem&) {
        Pasteboard::general().clearContents();
        Pasteboard::general().setString(all);
    });
    return menu;
}

// Returns the area to highlight, with half its height as the corner radius and a key naming it.
// Parts that were not drawn are passed over, through the width test for capsules and the lookup
// for chips.
std::optional<HoverTarget> ChipRow::hoverTarget(CGPoint point) {
    const auto target = [&](const CGRect& r, const std::string& key) -> std::optional<HoverTarget> {
        if (r.width() <= 0 || !r.contains(point)) return std::nullopt;
        return HoverTarget{r, r.height() / 2, key};
    };
    for (const auto& [r, key] : {std::pair{funnelRect, "funnel"}, {bgRect, "bg"}, {linksRect, "links"}, {pipeRect, "pipe"}})
        if (auto t = target(r, key)) return t;
    // These are the chips mouseDown() answers to, so the highlight does not suggest that other
    // facts can be clicked.
    for (const char* label : {"DIR", "MODEL", "MODE"})
        if (const auto found = rects.find(label); found != rects.end())
            if (auto t = target(found->second, label)) return t;
    return std::nullopt;
}

void ChipRow::viewDidMoveToWindow() {
    // The glow is moved under this view's layer if it hangs elsewhere; when it is already there it
    // is left alone, so repeated window changes do not reorder the layers.
    if (layer() && glow.layer()->superlayer() != layer().get()) {
        glow.layer()->removeFromSuperlayer();
        layer()->addSublayer(glow.layer());
    }
    trackHover(*this);
}

}  // namespace vorn
