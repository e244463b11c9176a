/*
 * Keeps one overlay panel for the whole program, repaints it on each show and fades it out later.
 * The first show builds the panel and its layers; later ones move and recolour the same objects.
 * Each show also stops a running fade, restores full opacity and restarts the hide timer, and when
 * that timer fires the fade lowers the opacity in steps until the panel is ordered out. Panel,
 * layers and both timer ids live in one shared state object, where an id of 0 means that no timer
 * is pending.
 */
#include "Vorn/instruments/VolumeHUD.h"

#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/FlippedView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/instruments/VolumeHUDRules.h"

namespace vorn {

namespace {

struct HUD {
    std::shared_ptr<Panel> panel;
    std::shared_ptr<TextLayer> label;
    std::vector<std::shared_ptr<Layer>> segs;
    uint64_t hide = 0;
    uint64_t fade = 0;
};

// Allocated on first use and never deleted, so the panel and its layers are not torn down by
// static destruction at exit.
HUD& hud() {
    static HUD* h = new HUD();
    return *h;
}

// A rectangle of the panel's bottom-left geometry in its flipped content view.
CGRect flippedIn(const Rect& r, double height) { return CGRect(r.x, height - r.y - r.h, r.w, r.h); }

void build(const CGRect& frame) {
    HUD& h = hud();
    auto panel = std::make_shared<Panel>(frame, WindowStyle::nonactivatingPanel);
    panel->backgroundColor.reset();
    panel->isOpaque = false;
    panel->hasShadow = true;
    panel->setLevel(WindowLevel::status);
    panel->setIgnoresMouseEvents(true);
    panel->hidesOnDeactivate = false;
    panel->collectionBehavior =
        CollectionBehavior::canJoinAllSpaces | CollectionBehavior::transient | CollectionBehavior::ignoresCycle;
    panel->setTitle("VORN·VOLUME");
    double w = frame.width(), ht = frame.height();
    auto content = std::make_shared<FlippedView>(CGRect(0, 0, w, ht));
    content->setWantsLayer(true);
    content->layer()->cornerRadius = 12;
    content->layer()->borderWidth = 2;
    auto label = std::make_shared<TextLayer>();
    // The rules measure from the bottom edge while the content view counts from the top. In a
    // panel 80 high, a rectangle at y 10 with height 20 lands at y 50.
    label->setFrame(flippedIn(VolumeHUDRules::labelFrame(w, ht), ht));
    label->font = Theme::display(13);
    label->fontSize = 13;
    label->truncationMode = TextTruncation::end;
    content->layer()->addSublayer(label);
    h.segs.clear();
    for (int i = 0; i < VolumeHUDRules::segmentCount; ++i) {
        auto seg = std::make_shared<Layer>();
        seg->setFrame(flippedIn(VolumeHUDRules::segment(i, w), ht));
        seg->cornerRadius = 2;
        content->layer()->addSublayer(seg);
        h.segs.push_back(seg);
    }
    panel->setContentView(content);
    h.panel = panel;
    h.label = label;
}

// Fades the panel out over a quarter second on the run loop's clock, then orders it out.
void fadeOut() {
    HUD& h = hud();
    if (!h.panel) return;
    RunLoop& loop = RunLoop::main();
    // Opacity follows the time elapsed since this moment, not the number of ticks, so late ticks
    // do not lengthen the fade. With a quarter-second fade, 0.1 s gives t = 0.4 and an opacity of
    // 0.6.
    double start = loop.now();
    if (h.fade) loop.cancel(h.fade);
    h.fade = loop.every(1.0 / 60, [start] {
        HUD& hh = hud();
        double t = (RunLoop::main().now() - start) / VolumeHUDRules::fadeSeconds;
        if (t >= 1) {
            // The timer repeats until cancelled, so the last tick has to end it itself.
            RunLoop::main().cancel(hh.fade);
            hh.fade = 0;
            hh.panel->setAlphaValue(0);
            hh.panel->orderOut();
            return;
        }
        hh.panel->setAlphaValue(1 - t);
    });
}

}  // namespace

void VolumeHUD::show(float level, bool muted, const std::optional<std::string>& error) {
    // The screen under the pointer, else the main screen.
    CGPoint mouse = NSEventMouseLocation();
    std::optional<NSScreen> screen;
    // Both edges of a screen count as inside, so a pointer on the border shared by two screens
    // matches both and the first in the list wins.
    for (const auto& s : NSScreen::screens())
        if (mouse.x >= s.frame.minX() && mouse.x <= s.frame.maxX() && mouse.y >= s.frame.minY() &&
            mouse.y <= s.frame.maxY()) {
            screen = s;
            break;
        }
    if (!screen) screen = NSScreen::mainScreen();
    // With no screen at all the call does nothing, and a hide timer already pending keeps running.
    if (!screen) return;
    Rect on{screen->frame.minX(), screen->frame.minY(), screen->frame.width(), screen->frame.height()};
    Rect f = VolumeHUDRules::panelFrame(on);
    CGRect frame(f.x, f.y, f.w, f.h);
    HUD& h = hud();
    if (!h.panel) build(frame);
    if (!h.panel || !h.label) return;
    // Set on every show, because the pointer may have moved to another screen since the panel was
    // built.
    h.panel->setFrame(frame, false);

    const Palette& p = Theme::palette();
    auto& content = *h.panel->contentView()->layer();
    content.backgroundColor = toColor(p.ground).withAlpha(0.92);
    content.borderColor = toColor(Theme::alertActive ? p.alert : p.band);
    int lit = VolumeHUDRules::lit(level, muted);
    Transaction::begin();
    // Segments switch colour at once; with implicit animations they would trail behind quick
    // volume steps.
    Transaction::setDisableActions(true);
    for (int i = 0; i < int(h.segs.size()); ++i)
        h.segs[size_t(i)]->backgroundColor =
            (i >= lit || muted) ? toColor(p.text).withAlpha(0.12) : toColor(Theme::accent(0));
    Transaction::commit();
    h.label->foregroundColor = toColor(p.text);
    h.label->string = VolumeHUDRules::label(level, muted, error);

    RunLoop& loop = RunLoop::main();
    // Must happen before the opacity is restored and stay in force after it: a fade left running
    // would dim the panel again on its next tick.
    if (h.fade) {
        loop.cancel(h.fade);
        h.fade = 0;
    }
    h.panel->setAlphaValue(1);
    h.panel->orderFront();
    // Restarting the countdown keeps the panel up while the volume is being changed repeatedly; it
    // hides only after the last show.
    if (h.hide) loop.cancel(h.hide);
    h.hide = loop.after(VolumeHUDRules::hideAfter(error.has_value()), [] {
        // The timer has fired, so its id is cleared before the fade starts and a later show does
        // not try to cancel it.
        hud().hide = 0;
        fadeOut();
    });
}

// Null until the first show has built the panel, and again after a reset; the label behaves the
// same way.
std::shared_ptr<Panel> VolumeHUD::panel() { return hud().panel; }
std::shared_ptr<TextLayer> VolumeHUD::label() { return hud().label; }
const std::vector<std::shared_ptr<Layer>>& VolumeHUD::segments() { return hud().segs; }

void VolumeHUD::resetForTesting() {
    HUD& h = hud();
    if (h.panel) h.panel->orderOut();
    h = HUD();
}

}  // namespace vorn
