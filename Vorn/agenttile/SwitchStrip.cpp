/*
 * Draws the tab pills as layers and turns mouse input into callbacks. New pills, a new theme or a
 * new size lead to arrange, which measures the labels, has StripArrangement plan the geometry and
 * then creates, moves or retires layers kept by pill key. It leaves rects, contentW, offset and
 * addRect behind for hit testing, hovering and wheel scrolling. The rects are in track
 * coordinates, shifted from the view by offset, while addRect is in view coordinates. Nothing here
 * watches `current`: whoever changes it must have the strip arranged again to move the outline.
 */
#include "Vorn/agenttile/SwitchStrip.h"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/Menu.h"
#include "Platform/core/RunLoop.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agenttile/StripArrangement.h"

namespace vorn {

namespace {

CGRect toCG(const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); }

// The state's own colour, before the current pill's lightening.
SRGBColour stateFill(const std::string& state) {
    // Idle takes the band colour; other states, unfamiliar ones included, are left to
    // TileDrawing::stateColour.
    return state == "idle" ? TileDrawing::band() : TileDrawing::stateColour(state);
}

TextAttributes pillAttributes(const SRGBColour& colour) {
    return TextAttributes(Theme::display(12.5), toColor(colour), 1);
}

}  // namespace

const TimingFunction& SwitchStrip::ease() {
    static const TimingFunction curve(0.25, 0.1, 0.25, 1.0);
    return curve;
}

SwitchStrip::SwitchStrip(CGRect frame) : View(frame) {
    setWantsLayer(true);
    retheme();
    plus->contentsScale = 2;
    // The track clips the pills and scrolls by its bounds origin, while the rail around it stays
    // put and carries the fade mask.
    track->masksToBounds = true;
    rail->addSublayer(track);
    add->addSublayer(plus);
    if (layer()) {
        layer()->addSublayer(rail);
        layer()->addSublayer(add);
    }
}

SwitchStrip::~SwitchStrip() { *alive_ = false; }

SRGBColour SwitchStrip::fill(const Pill& pill, bool current) {
    const SRGBColour base = stateFill(pill.state);
    return current ? base.blended(0.12, SRGBColour::white()) : base;
}

void SwitchStrip::scanner(Layer& layer, Layer*, double, double, bool running) {
    // The layers to remove are gathered first, because removing them inside the loop would change
    // the list being walked.
    std::vector<Layer*> scans;
    for (const auto& sub : layer.sublayers())
        if (sub->name == "scan") scans.push_back(sub.get());
    for (Layer* scan : scans) scan->removeFromSuperlayer();
    // Reduced motion, or a layer without a background to blink from, ends here with the blink
    // removed, the same as a pill that stopped working.
    if (!running || MotionPreference::reduceMotion() || !layer.backgroundColor) {
        layer.removeAnimation("blink");
        return;
    }
    const Color background = *layer.backgroundColor;
    const Color dim = toColor(toSRGB(background).blended(0.45, Theme::palette().ground));
    auto blink = KeyframeAnimation::make("backgroundColor");
    // With discrete steps the full colour holds for the first 0.55 of the period and the dimmed
    // one for the rest: about 0.6 s and 0.5 s of the 1.1 s.
    blink->values = {AnimValue(background), AnimValue(background), AnimValue(dim), AnimValue(dim)};
    blink->keyTimes = {0, 0.55, 0.55, 1};
    blink->calculationMode = KeyframeAnimation::CalculationMode::discrete;
    blink->duration = blinkPeriod;
    blink->repeatCount = INFINITY;
    // Every working pill blinks in step, whenever it started.
    blink->timeOffset = std::fmod(currentMediaTime(), blinkPeriod);
    layer.addAnimation(blink, "blink");
}

void SwitchStrip::setPills(std::vector<Pill> pills) {
    if (pills == pills_) return;
    pills_ = std::move(pills);
    arrange(true);
}

// Recolours just the add button directly. The pills get their colours in arrange, so they follow
// with the layout requested here, without animation.
void SwitchStrip::retheme() {
    const SRGBColour accent = Theme::accent(1);
    add->backgroundColor = toColor(accent);
    plus->fillColor = toColor(Theme::ink(accent));
    setNeedsLayout();
}

void SwitchStrip::layout() { arrange(false); }

// Brings the layers in line with pills_, `current`, offset and the bounds. Pills are matched to
// layers by key, not by index, so a tab that changes place keeps its layer and slides there when
// animated.
void SwitchStrip::arrange(bool animated) {
    if (!layer()) return;
    const double H = bounds().height();
    std::vector<std::string> labels;
    std::vector<double> widths;
    for (const Pill& p : pills_) {
        labels.push_back(StripArrangement::label(p.name, p.state, p.update.has_value()));
        // Measured in white because the colour has no effect on the width. Labels, widths and
        // plan.rects share the index of pills_.
        widths.push_back(AttributedString(labels.back(), pillAttributes(SRGBColour::white())).width());
    }
    const StripArrangement::Result plan = StripArrangement::arrange(widths, current, offset, bounds().width(), H);
    const double W = plan.trackW;
    {
        // Rail and track take their size at once even in an animated pass; the animation is for
        // the pills and the add button.
        Transaction::Scope quiet(true);
        rail->setFrame(CGRect(0, 0, W, H));
        track->setFrame(rail->bounds);
    }

    // Stays open until the commit at the end of the method; a return added in between would leave
    // it unbalanced.
    Transaction::begin();
    Transaction::setAnimationDuration(animated ? 0.45 : 0);
    Transaction::setAnimationTimingFunction(ease());
    Transaction::setDisableActions(!animated);

    rects.clear();
    std::set<std::string> live;
    for (const Pill& p : pills_) live.insert(p.key);
    const bool still = MotionPreference::reduceMotion();
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        const Pill& p = pills_[i];
        const CGRect r = toCG(plan.rects[i]);
        const SRGBColour fillColour = fill(p, static_cast<int>(i) == current);
        auto found = layersByKey.find(p.key);
        if (found == layersByKey.end()) {
            auto bg = Layer::make();
            bg->cornerRadius = H / 2;
            bg->borderColor = Color::white();
            bg->masksToBounds = true;
            // Starts invisible and, below, without width; the changes after this block bring it to
            // full size and opacity inside the animated transaction.
            bg->opacity = 0;
            {
                // A new pill grows from nothing at its place.
                Transaction::Scope quiet(true);
                bg->setFrame(CGRect(r.minX(), 0, 0, H));
            }
            auto text = TextLayer::make();
            text->contentsScale = 2;
            text->alignmentMode = TextAlignment::right;
            text->truncationMode = TextTruncation::end;
            bg->addSublayer(text);
            track->addSublayer(bg);
            found = layersByKey.emplace(p.key, std::make_pair(bg, text)).first;
        }
        Layer& bg = *found->second.first;
        TextLayer& text = *found->second.second;
        // The position is the pill's centre: a rect from 40 with width 100 is placed at 90. Bounds
        // and position change together so the left edge lands on r.minX().
        bg.changeValue("bounds", CGRect(0, 0, r.width(), H));
        bg.changeValue("position", CGPoint{r.minX() + r.width() / 2, H / 2});
        bg.changeValue("opacity", 1.0);
        bg.changeValue("backgroundColor", AnimValue(toColor(fillColour)));
        bg.changeValue("borderWidth", static_cast<int>(i) == current ? 2.0 : 0.0);
        // Leaves 12 points on the left and 16 on the right, so a pill 100 wide has 72 for its
        // text. Below 28 the width is held at 0 instead of going negative.
        text.setFrame(CGRect(12, (H - 17) / 2, std::max(0.0, r.width() - 28), 18));
        // The ink is chosen from the state's plain fill, not the lightened one, so the text keeps
        // its colour when the pill becomes current.
        text.attributedString = AttributedString(labels[i], pillAttributes(Theme::ink(stateFill(p.state))));

        if (p.state == "waiting" && !still) {
            // A breath already running is left alone; adding it again in each pass would start its
            // cycle over.
            if (!bg.animation("breathe")) {
                auto breathe = BasicAnimation::make("backgroundColor");
                breathe->toValue = AnimValue(toColor(fillColour.blended(0.5, Theme::palette().ground)));
                breathe->duration = 0.7;
                breathe->autoreverses = true;
                breathe->repeatCount = INFINITY;
                breathe->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
                bg.addAnimation(breathe, "breathe");
            }
        } else {
            bg.removeAnimation("breathe");
        }
        // Has to follow the background change above, since scanner takes the bright colour of the
        // blink from the layer.
        scanner(bg, nullptr, r.width(), H, p.state == "working");
        rects.push_back(r);
    }

    // Pills whose tab is gone fade and shrink to their left edge, then leave the tree.
    for (auto it = layersByKey.begin(); it != layersByKey.end();) {
        if (live.contains(it->first)) {
            ++it;
            continue;
        }
        // Holds the layer while it fades, as its map entry goes at once. A tab that returns under
        // the same key meanwhile gets a new layer.
        std::shared_ptr<Layer> gone = it->second.first;
        it = layersByKey.erase(it);
        const CGRect f = gone->frame();
        gone->changeValue("opacity", 0.0);
        gone->changeValue("bounds", CGRect(0, 0, 0, f.height()));
        gone->changeValue("position", CGPoint{f.minX(), f.midY()});
        Transaction::setCompletionBlock([gone] { gone->removeFromSuperlayer(); });
    }
    contentW = plan.contentW;
    logArrangement();

    // The plan may have corrected the offset, for instance to the new widths. It and contentW must
    // be stored before updateFade, which reads both.
    offset = plan.offset;
    {
        Transaction::Scope quiet(true);
        // Moving the bounds origin scrolls all pills together: with offset 120, a pill at 300 in
        // the track shows at 180.
        track->bounds = CGRect(offset, 0, W, H);
    }
    updateFade(W, H);

    addRect = toCG(plan.addRect);
    add->changeValue("bounds", CGRect(0, 0, addRect.width(), addRect.height()));
    add->changeValue("position", CGPoint{addRect.midX(), addRect.midY()});
    // The report runs later on the main run loop, so a listener may change the strip without
    // re-entering this pass. The button's right end is captured now, and the weak flag covers a
    // strip destroyed before then.
    std::weak_ptr<bool> alive = alive_;
    RunLoop::main().post([this, alive, end = addRect.maxX()] {
        if (const auto a = alive.lock(); a && *a && onContentEnd) onContentEnd(end);
    });
    add->cornerRadius = H / 2;
    {
        Transaction::Scope quiet(true);
        plus->setFrame(CGRect(0, 0, addRect.width(), H));
    }
    // Two rounded bars cross at x 15.5 (10 + 11 / 2 and 14.2 + 2.6 / 2), which is the middle of a
    // button 31 wide.
    Path sign;
    sign.addRoundedRect(CGRect(10, H / 2 - 1.3, 11, 2.6), 1.3, 1.3);
    sign.addRoundedRect(CGRect(14.2, H / 2 - 5.5, 2.6, 11), 1.3, 1.3);
    plus->path = sign;
    Transaction::commit();
}

// Masks the rail by how much is hidden at either end, using the stored contentW and offset.
// Without stops the mask is removed, so nothing is dimmed.
void SwitchStrip::updateFade(double trackW, double height) {
    const auto stops = StripArrangement::fade(trackW, contentW, offset);
    if (!stops) {
        rail->setMask(nullptr);
        return;
    }
    // An existing gradient is reused, since this also runs on each wheel step that moves the
    // strip.
    auto mask = std::dynamic_pointer_cast<GradientLayer>(rail->mask());
    if (!mask) {
        mask = GradientLayer::make();
        rail->setMask(mask);
    }
    Transaction::Scope quiet(true);
    mask->setFrame(CGRect(0, 0, trackW, height));
    mask->startPoint = {0, 0.5};
    mask->endPoint = {1, 0.5};
    const Color black = Color::black();
    mask->colors = {black.withAlpha(stops->left), black, black, black.withAlpha(stops->right)};
    // Opaque between the inner stops, fading towards the ends: a track of 400 with inner 40 gives
    // 0, 0.1, 0.9 and 1.
    mask->locations = {0, stops->inner / trackW, 1 - stops->inner / trackW, 1};
}

void SwitchStrip::logArrangement() const {
    if (!Environment::value("VORN_DEBUG_STRIP") && !UserDefaults::standard().boolFor("debug.strip", false)) return;
    std::string line = "strip:";
    for (const Pill& p : pills_) {
        const auto found = layersByKey.find(p.key);
        const CGRect f = found != layersByKey.end() ? found->second.first->frame() : CGRect();
        // An opacity of -1 marks a pill that has no layer. The logged positions are in track
        // coordinates, before scrolling.
        const double opacity = found != layersByKey.end() ? found->second.first->opacity : -1.0;
        line += fmt::format(" {}[{}]@{}+{} op{}", p.name, p.key, static_cast<long>(f.minX()), static_cast<long>(f.width()),
                            opacity);
    }
    Log::info(line);
}

std::optional<int> SwitchStrip::pill(CGPoint point) const {
    // Pills scrolled past the rail's right edge are clipped but still have rects, so points out
    // there must not reach them.
    if (point.x >= rail->frame().maxX()) return std::nullopt;
    const CGPoint inTrack{point.x + offset, point.y};
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(inTrack)) return static_cast<int>(i);
    return std::nullopt;
}

void SwitchStrip::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    if (addRect.contains(p)) {
        glow.press();
        // The view is flipped, so maxY is the button's lower edge and the point handed over lies 4
        // below it.
        if (onAdd) onAdd(*this, CGPoint{addRect.minX(), addRect.maxY() + 4});
        return;
    }
    const auto index = pill(p);
    // The current pill ignores a click. For another one `current` is left untouched here; changing
    // it is up to the receiver of onPick.
    if (!index || *index == current) return;
    glow.press();
    if (onPick) onPick(*index);
}

void SwitchStrip::scrollWheel(const Event& e) {
    const double railW = rail->frame().width();
    const auto moved = StripArrangement::wheel(offset, railW, contentW, e.scrollingDeltaX, e.scrollingDeltaY);
    // When the strip has no use for the movement, the event goes on to the base view.
    if (!moved) {
        View::scrollWheel(e);
        return;
    }
    offset = *moved;
    // The highlight was placed for the old offset and would otherwise stay behind while the pills
    // move beneath it.
    glow.clear();
    Transaction::Scope quiet(true);
    // No arrange is needed: layers and rects are in track coordinates and stay valid, so just the
    // origin and the fade change.
    track->bounds = CGRect(offset, 0, railW, bounds().height());
    updateFade(railW, bounds().height());
}

// Builds the menu from the pill's state at this moment; an index outside the list gives null,
// which rightMouseDown takes as no menu.
std::shared_ptr<Menu> SwitchStrip::sessionMenu(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pills_.size()) return nullptr;
    const Pill p = pills_[static_cast<std::size_t>(index)];
    auto menu = Menu::make();
    const auto label = [&](const std::string& title) {
        auto item = menu->addItem(title);
        item->isEnabled = false;
    };
    const auto action = [&](const std::string& title, std::function<void()> run) {
        auto item = menu->addItem(title, [run = std::move(run)](MenuItem&) { run(); });
        item->tag = index;
    };
    // The menu's actions hold the strip weakly, so choosing one after the strip is gone does
    // nothing.
    std::weak_ptr<View> weak = weak_from_this();
    // Each action re-reads the callback when chosen, so the tile may rewire in between.
    const auto call = [weak, index](std::function<void(int)> SwitchStrip::*field) {
        return [weak, index, field] {
            if (auto self = std::static_pointer_cast<SwitchStrip>(weak.lock()); self && (*self).*field) ((*self).*field)(index);
        };
    };
    if (!p.bgWork.empty() || !p.bgListen.empty()) {
        label(fmt::format("BACKGROUND · {} WORKING · {} LISTENING", p.bgWork.size(), p.bgListen.size()));
        for (const auto& w : p.bgWork) label("⚙ " + w);
        for (const auto& l : p.bgListen) label("◌ " + l);
        menu->addItem(MenuItem::separator());
    }
    if (p.structured) label("Open terminal — structured sessions have no screen");
    else action("Open terminal", call(&SwitchStrip::onOpenTerminal));
    menu->addItem(MenuItem::separator());
    action("Unlink " + p.name, call(&SwitchStrip::onDrop));
    menu->addItem(MenuItem::separator());
    // An exited session has nothing to end, update or move, so its menu stops after the two
    // restarts, resuming first.
    if (p.state == "exited") {
        for (const bool fresh : {false, true})
            action("Restart " + p.name + (fresh ? " · new conversation" : " · resume last session"), [weak, index, fresh] {
                if (auto self = std::static_pointer_cast<SwitchStrip>(weak.lock()); self && self->onRestart)
                    self->onRestart(index, fresh);
            });
        return menu;
    }
    if (p.update) label("↑ CLAUDE " + *p.update + " · RESTART TO UPDATE");
    action("End " + p.name + "…", call(&SwitchStrip::onEnd));
    action("End & Restart " + p.name + "…", call(&SwitchStrip::onEndRestart));
    // Counts the marked tabs of the whole strip, not just this one, so the entry can appear in the
    // menu of an up-to-date tab.
    std::size_t stale = 0;
    for (const Pill& other : pills_) stale += other.update ? 1 : 0;
    if (stale > 0) {
        menu->addItem(fmt::format("End & Restart idle tabs on older Claude ({} marked ↑)…", stale), [weak](MenuItem&) {
            if (auto self = std::static_pointer_cast<SwitchStrip>(weak.lock()); self && self->onRestartStale) self->onRestartStale();
        });
    }
    if (p.external) {
        menu->addItem(MenuItem::separator());
        action("Move " + p.name + " into Vorn…", call(&SwitchStrip::onMove));
    }
    return menu;
}

void SwitchStrip::rightMouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    const auto index = pill(p);
    // Unlike a left click, a right click on the current pill works too.
    if (!index) return;
    if (auto menu = sessionMenu(*index)) menu->popUp(nullptr, p, this);
}

std::optional<HoverTarget> SwitchStrip::hoverTarget(CGPoint point) {
    if (addRect.contains(point)) return HoverTarget{addRect, addRect.height() / 2, "add"};
    const auto index = pill(point);
    // The current pill gets no highlight, matching mouseDown, where clicking it does nothing.
    if (!index || *index == current) return std::nullopt;
    const Pill& p = pills_[static_cast<std::size_t>(*index)];
    CGRect r = rects[static_cast<std::size_t>(*index)];
    // Back from track to view coordinates, the reverse of the shift in pill(): 180 in the track
    // with offset 120 is 60 in the view.
    r.origin.x -= offset;
    // The prefix keeps pill names apart from the button's: a tab whose key is "add" becomes
    // "pilladd".
    return HoverTarget{r, r.height() / 2, "pill" + p.key};
}

void SwitchStrip::mouseExited(const Event&) {
    glow.clear();
    Cursor::arrow().set();
}

void SwitchStrip::viewDidMoveToWindow() {
    // The glow is attached last, above rail and add button, and is left in place when this layer
    // already holds it.
    if (layer() && glow.layer()->superlayer() != layer().get()) {
        glow.layer()->removeFromSuperlayer();
        layer()->addSublayer(glow.layer());
    }
    trackHover(*this);
}

}  // namespace vorn
