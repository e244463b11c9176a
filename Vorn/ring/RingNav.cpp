/*
 * Runs the action ring from its trigger to the fired slice. A hold key or a direct call brings up
 * a 440-point panel: press() follows the pointer until the key is let go, while open() waits for
 * clicks. A timer calls tick() 60 times a second, which turns the pointer's offset into a
 * selection through point(); run() then closes the ring before it posts the slice's action. Slot
 * numbers in `pointer` and the view index `current`, so redraw() replaces the slices and clears
 * the selection together. trace() and render() use the same slices without opening a panel.
 */
#include "Vorn/ring/RingNav.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Application.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/input/Hotkeys.h"
#include "Vorn/desk/DeskLooks.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/ThemeLookSwitch.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/UserActions.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

constexpr const char* kNoRing = "ring: [ring] order names no ring";
// Indexed by slot, clockwise from the top: slot 2 is E.
constexpr const char* kCompass[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};

// The modifier bit a hold key itself sets: another modifier joining keeps the pending press only
// while this bit is still down.
bool ownBitDown(std::uint64_t flags, Ring::ZireKey key) {
    switch (key) {
        case Ring::ZireKey::rightOption: return flags & Ring::optionFlag;
        case Ring::ZireKey::rightCommand: return flags & Ring::commandFlag;
        case Ring::ZireKey::rightControl: return flags & Ring::controlFlag;
        case Ring::ZireKey::fn: return flags & Ring::functionFlag;
        // One of the two bits is enough here, since the mask is tested for overlap and not for
        // both.
        case Ring::ZireKey::ctrlFn: return flags & (Ring::controlFlag | Ring::functionFlag);
        case Ring::ZireKey::off: return false;
    }
    return false;
}

// Carries over the drawn parts alone. The callers add `run` and `children`; a slice left without
// `run` is drawn but fires nothing.
RingSlice fromLook(const RingLooks::Slice& s) {
    RingSlice out;
    out.label = s.label;
    out.symbol = s.symbol;
    out.tone = s.tone;
    return out;
}

// A slice's hot-key action, performed as the key performs it; nothing without a dispatch.
void performSliceAction(DeskCore& wm, Hotkeys::Action action) {
    const auto& actions = wm.navigation->actions;
    if (actions && actions->canPerform()) actions->perform(action);
}

}  // namespace

// The object belongs to a shared pointer from the start, which weak_from_this() in armZire() and
// showPanel() relies on.
std::shared_ptr<RingNav> RingNav::make(const std::shared_ptr<DeskCore>& wm) {
    return std::shared_ptr<RingNav>(new RingNav(wm));
}

RingNav::RingNav(std::weak_ptr<DeskCore> owner) : wm(std::move(owner)), lastInteraction(currentMediaTime()) {}

// Monitors and timer are registered with the application and the main run loop, so they have to be
// taken back here or they would go on after this object.
RingNav::~RingNav() {
    for (uint64_t m : loneMonitors) Application::shared().removeMonitor(m);
    for (uint64_t m : monitors) Application::shared().removeMonitor(m);
    if (timer) RunLoop::main().cancel(timer);
}

// A `config` function, when set, takes the place of the application's configuration. It is read at
// each call and not kept, so a changed configuration shows at the next use.
VornConfig RingNav::settings() const { return config ? config() : AppConfig::shared().effective(); }

std::vector<Ring::Slices> RingNav::rings() const {
    VornConfig c = settings();
    return Ring::resolve(c.ringOrder, c.ringSlices);
}

// Without a name the first ring is chosen. A given name is lowercased before the comparison, so
// "Tools" finds a ring named "tools"; nullopt means no ring at all or no match.
std::optional<size_t> RingNav::ringNamed(const std::vector<Ring::Slices>& all,
                                         const std::optional<std::string>& named) const {
    if (!named) return all.empty() ? std::nullopt : std::optional<size_t>(0);
    std::string wanted = UnicodeText::lower(*named);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == wanted) return i;
    return std::nullopt;
}

std::string RingNav::currentRingName() const {
    auto all = rings();
    if (all.empty()) return "";
    // A reload may have left fewer rings than `ringIndex` expects: index 3 with two rings gives
    // the second one's name.
    return UnicodeText::upper(all[size_t(std::min<int>(ringIndex, int(all.size()) - 1))].name);
}

// ---- The hold trigger.

void RingNav::armZire() {
    // The old monitors go first, so arming again after a reload never leaves a key watched twice,
    // and an empty key list leaves the ring without a hold trigger.
    Application& app = Application::shared();
    for (uint64_t m : loneMonitors) app.removeMonitor(m);
    loneMonitors.clear();
    const auto keys = settings().ringZire;
    if (keys.empty()) return;
    std::weak_ptr<RingNav> weak = weak_from_this();
    auto onFlags = [weak](const Event& e) {
        if (auto self = weak.lock()) self->flagsChanged(e);
    };
    auto onSpoil = [weak](const Event&) {
        if (auto self = weak.lock()) self->spoil();
    };
    // A global monitor sees events bound for other applications and a local one those bound for
    // this one, so the hold needs both. The local ones return the event to let it travel on.
    loneMonitors.push_back(app.addGlobalMonitor(eventMask(EventType::flagsChanged), onFlags));
    loneMonitors.push_back(app.addLocalMonitor(eventMask(EventType::flagsChanged), [onFlags](const Event& e) {
        onFlags(e);
        return std::optional<Event>(e);
    }));
    loneMonitors.push_back(app.addGlobalMonitor(eventMask(EventType::leftMouseDown) | eventMask(EventType::rightMouseDown) |
                                                    eventMask(EventType::otherMouseDown) | eventMask(EventType::keyDown) |
                                                    eventMask(EventType::scrollWheel),
                                                onSpoil));
    // Within this application key presses alone spoil a hold; clicks and scrolls here, such as
    // those on the ring's own panel, do not.
    loneMonitors.push_back(app.addLocalMonitor(eventMask(EventType::keyDown), [onSpoil](const Event& e) {
        onSpoil(e);
        return std::optional<Event>(e);
    }));
    std::string labels;
    for (auto key : keys) labels += (labels.empty() ? "" : " / ") + std::string(Ring::label(key));
    Log::info("ring: hold " + labels + " armed");
}

// Follows one press of a hold key through `lone`. With no record it looks for a hold key down by
// itself and starts the delay; with one it waits for the release. A press that lasts past
// `holdDelay` opens the ring held, a shorter one counts as a tap.
void RingNav::flagsChanged(const Event& e) {
    std::uint64_t flags = e.rawModifierFlags;
    double now = currentMediaTime();
    if (!lone) {
        for (auto key : settings().ringZire) {
            if (!Ring::keyCodes(key).count(e.keyCode) || !Ring::alone(flags, key)) continue;
            CGPoint at = NSEventMouseLocation();
            lone = Lone{key, now, at};
            loneSpoiled = false;
            loneOpened = false;
            std::weak_ptr<RingNav> weak = weak_from_this();
            RunLoop::main().after(holdDelay, [weak, key, now] {
                auto self = weak.lock();
                // The press time serves as its identity: after a quick tap and a second press,
                // `lone->at` differs from `now` and the first press's timer does nothing.
                if (!self || !self->lone || self->lone->key != key || self->lone->at != now) return;
                if (self->loneSpoiled || self->loneOpened) return;
                // Asks the system for the modifiers of this moment instead of trusting the last
                // event, so a key no longer held alone opens nothing.
                if (!Ring::alone(CGEventSourceFlagsState(kCGEventSourceStateCombinedSessionState), key)) return;
                // Set before press(), so that the later release is not taken for a tap; tick()
                // handles the release of a held ring.
                self->loneOpened = true;
                self->press(key, self->lone->origin);
            });
            return;
        }
        return;
    }
    Ring::ZireKey key = lone->key;
    if (Ring::alone(flags, key)) return;
    // Another modifier joined, so this is a key combination and not a hold. While the key's own
    // bit is down the spoiled record stays; otherwise letting go of the other modifier would look
    // like a new press.
    if (!Ring::releasing(flags, key)) {
        spoil();
        if (!ownBitDown(flags, key)) lone.reset();
        return;
    }
    // A tap. With the ring up it turns to the next one, wrapping from index 2 of three to 0; the
    // floor of 1 keeps the modulo from dividing by zero when no ring is left.
    if (!loneSpoiled && !loneOpened && now - lone->at < holdDelay) {
        if (panel) {
            int count = std::max<int>(1, int(rings().size()));
            ringIndex = (ringIndex + 1) % count;
            redraw();
        } else {
            open(std::nullopt);
        }
    }
    lone.reset();
}

// Takes effect once per press. The ring is closed only if this press opened it and it is still
// held, so a ring waiting for clicks stays up.
void RingNav::spoil() {
    if (!lone || loneSpoiled) return;
    loneSpoiled = true;
    if (loneOpened && panel && held) close();
}

// ---- Opening and closing.

void RingNav::press(std::optional<Ring::ZireKey> hold, std::optional<CGPoint> at) {
    // Opens the first ring, or turns an open one to the next, and enters the held state that
    // tick() ends at the release. `hold` is the modifier key to watch; without it tick() watches
    // the key of the ring's hot key.
    auto all = rings();
    if (all.empty()) {
        Log::warn(kNoRing);
        return;
    }
    if (panel) {
        ringIndex = (ringIndex + 1) % int(all.size());
    } else {
        ringIndex = 0;
        showPanel();
    }
    held = true;
    heldBy = hold;
    // For a hold key this is where the pointer stood when the key went down, so movement during
    // the delay already counts: 30 points to the right gives dx = 30 at the first tick.
    origin = at.value_or(NSEventMouseLocation());
    // While held, the choice comes from the pointer's position read in tick(), so the panel lets
    // mouse events through.
    panel->setIgnoresMouseEvents(true);
    redraw();
}

// Shows a ring that stays until a click, a key or idleness closes it. A panel already up is reused
// and leaves the held state.
bool RingNav::open(const std::optional<std::string>& named) {
    auto all = rings();
    auto index = ringNamed(all, named);
    if (!index) {
        // A wrong name is told to the caller by the result alone; the log is for a configuration
        // without rings.
        if (!named) Log::warn(kNoRing);
        return false;
    }
    ringIndex = int(*index);
    if (!panel) showPanel();
    held = false;
    heldBy.reset();
    panel->setIgnoresMouseEvents(false);
    redraw();
    // redraw() closes the panel when it finds no ring, so the result is read from `panel`
    // afterwards.
    return panel != nullptr;
}

void RingNav::showPanel() {
    CGPoint mouse = NSEventMouseLocation();
    std::optional<NSScreen> screen;
    for (const auto& s : NSScreen::screens())
        if (s.frame.contains(mouse)) screen = s;
    // With the pointer on no listed screen the main one serves, and without any screen a square
    // around the pointer, which leaves the position below unchanged.
    if (!screen) screen = NSScreen::mainScreen();
    CGRect bounds = screen ? screen->frame : CGRect(mouse.x - 220, mouse.y - 220, 440, 440);
    // Centred on the pointer, then pushed inside the screen. On a screen from 0 to 1440, a pointer
    // at 100 gives 0 instead of -120, and one at 1400 gives 1000 instead of 1180.
    double x = std::min(std::max(mouse.x - 220, bounds.minX()), bounds.maxX() - 440);
    double y = std::min(std::max(mouse.y - 220, bounds.minY()), bounds.maxY() - 440);
    auto p = std::make_shared<Panel>(CGRect(x, y, 440, 440), WindowStyle::borderless | WindowStyle::nonactivatingPanel);
    p->isOpaque = false;
    p->backgroundColor = Color::clear();
    p->hasShadow = false;
    p->setLevel(WindowLevel::popUpMenu);
    p->isReleasedWhenClosed = false;
    p->collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::transient |
                            CollectionBehavior::fullScreenAuxiliary;
    p->setTitle("VORN·RING");
    auto v = std::make_shared<RingView>(CGRect(0, 0, 440, 440));
    v->revealOnBuild = true;
    std::weak_ptr<RingNav> weak = weak_from_this();
    v->onClick = [weak](CGPoint at) {
        if (auto self = weak.lock()) self->click(at);
    };
    v->onScroll = [weak](int by) {
        if (auto self = weak.lock()) self->step(by);
    };
    p->setContentView(v);
    panel = p;
    view = v;
    // Stays set while the panel is up; close() clears it, so each way of ending the ring has to go
    // through there.
    if (auto owner = wm.lock()) owner->mouseFocus->ringOpen = true;
    panel->orderFrontRegardless();
    lastInteraction = currentMediaTime();
    timer = RunLoop::main().every(1.0 / 60, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
    Application& app = Application::shared();
    // A click that goes to another application dismisses the ring, except while it is held, when
    // the release decides.
    monitors.push_back(app.addGlobalMonitor(eventMask(EventType::leftMouseDown) | eventMask(EventType::rightMouseDown),
                                            [weak](const Event&) {
                                                auto self = weak.lock();
                                                if (self && !self->held) self->close();
                                            }));
    monitors.push_back(app.addGlobalMonitor(eventMask(EventType::keyDown), [weak](const Event& e) {
        auto self = weak.lock();
        if (self && e.keyCode == 53) self->close();
    }));
}

// The one way out for a shown ring, also usable when none is open. `fired` is the slot that ran,
// handed to the closing motion.
void RingNav::close(std::optional<int> fired) {
    if (timer) RunLoop::main().cancel(timer);
    timer = 0;
    for (uint64_t m : monitors) Application::shared().removeMonitor(m);
    monitors.clear();
    if (panel && view) {
        panel->setIgnoresMouseEvents(true);
        // The callback keeps the panel alive until the motion ends. The members are cleared at
        // once, so a new ring can open while the old one is still fading.
        auto closing = panel;
        view->play({RingMotion::Kind::hide, fired}, [closing] { closing->orderOut(); });
    } else if (panel) {
        panel->orderOut();
    }
    panel = nullptr;
    view = nullptr;
    held = false;
    heldBy.reset();
    pointer = {};
    if (auto owner = wm.lock()) owner->mouseFocus->ringOpen = false;
}

// ---- Slices.

void RingNav::redraw() {
    if (!view) return;
    auto all = rings();
    if (all.empty()) {
        // A reload that leaves no ring while one is shown: nothing to show and nothing to fire.
        close();
        return;
    }
    // A reload may have shortened the list since the index was set, so it is brought back into
    // range before use.
    ringIndex = std::clamp(ringIndex, 0, int(all.size()) - 1);
    current = slices(all[size_t(ringIndex)]);
    view->ringName = UnicodeText::upper(all[size_t(ringIndex)].name);
    view->ringCount = int(all.size());
    view->ringIndex = ringIndex;
    // Selection, latch and outer band refer to slots of the previous slices, so they are cleared
    // before the new ones are built.
    view->selected.reset();
    pointer = {};
    view->setOuter(std::nullopt, {});
    view->slices = current;
    view->rebuild();
}

// The place in the result is the slot on the ring. The agents' ring takes its slices from the live
// agents and ignores configured names.
std::vector<std::optional<RingSlice>> RingNav::slices(const Ring::Slices& ring) {
    std::vector<std::optional<RingSlice>> out;
    if (ring.name == Ring::kAgentsRing) {
        for (auto& s : agentSlices()) out.push_back(std::move(s));
        return out;
    }
    for (const std::string& name : ring.slices) {
        if (name.empty()) {
            // An empty name holds its slot open, so the slices after it keep their direction: with
            // "a", "", "b", the last stays at slot 2, E.
            out.push_back(std::nullopt);
            continue;
        }
        RingLooks::Slice look = RingLooks::slice(name);
        RingSlice s = fromLook(look);
        s.action = name;
        if (!look.action) {
            // An unknown name is still drawn, without an action. Slices are rebuilt at every
            // redraw, so `warned` limits the log to one line per name.
            if (warned.insert(name).second) Log::warn(RingLooks::unknownWarning(ring.name, name));
            out.push_back(std::move(s));
            continue;
        }
        Hotkeys::Action action = *look.action;
        s.children = children(std::string(Hotkeys::configKey(action)));
        std::weak_ptr<DeskCore> owner = wm;
        // Captures the action and a weak desk, nothing of the ring, because it is run after the
        // ring has closed.
        s.run = [owner, action] {
            if (auto w = owner.lock()) performSliceAction(*w, action);
        };
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<RingSlice> RingNav::agentSlices() {
    auto owner = wm.lock();
    if (!owner || !owner->navigation->ringAgents) return {};
    std::vector<RingSlice> out;
    std::weak_ptr<DeskCore> weak = owner;
    for (const auto& look : RingLooks::agentSlices(owner->navigation->ringAgents())) {
        RingSlice s = fromLook(look);
        if (look.agentPid) {
            int pid = *look.agentPid;
            s.run = [weak, pid] {
                auto w = weak.lock();
                if (!w) return;
                // `openAgent` is looked up when the slice fires and not when it is built, so an
                // agent side connected in between is used.
                if (w->navigation->openAgent) w->navigation->openAgent(pid);
                else if (w->consoleSink) w->consoleSink->flashAll("AGENT GONE", 2.2);
            };
        } else if (look.action) {
            Hotkeys::Action action = *look.action;
            s.run = [weak, action] {
                if (auto w = weak.lock()) performSliceAction(*w, action);
            };
        }
        out.push_back(std::move(s));
    }
    return out;
}

// The outer band behind a slice, chosen by the action's configuration key: themes for one, the
// active display's workspaces for two others. Any other key, or no active display, gives no band.
std::vector<RingSlice> RingNav::children(const std::string& key) {
    auto owner = wm.lock();
    if (!owner) return {};
    std::vector<RingLooks::Child> looks;
    if (key == "next_theme") {
        looks = RingLooks::themeChildren(ThemeLooks::current(), Theme::palette().qualifiedName());
    } else if (key == "workspace_next" || key == "workspace_prev") {
        if (DisplayState* display = owner->activeDisplay())
            looks = RingLooks::workspaceChildren(int(display->spaces.size()), display->current);
    }
    std::vector<RingSlice> out;
    std::weak_ptr<DeskCore> weak = owner;
    for (const auto& c : looks) {
        RingSlice s;
        s.label = c.label;
        s.shortText = c.shortText;
        s.swatch = c.swatch;
        s.current = c.current;
        if (c.choice == RingLooks::Child::Choice::workspace) {
            int index = c.workspace;
            s.run = [weak, index] {
                if (auto w = weak.lock(); w && w->navigation->actions) w->navigation->actions->switchWorkspace(index);
            };
        } else {
            // Copied, because `looks` ends with this call while the slice's function lives on.
            ThemeLook look = c.look;
            std::optional<Palette> palette = c.palette;
            s.run = [weak, look, palette] {
                if (auto w = weak.lock()) ThemeLooks::apply(look, w->looks.get(), palette);
            };
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Reduces `current` to what the pointer logic needs, slot by slot. An empty slot keeps its place
// with a default entry; a slice that runs and has three children becomes {true, true, 3}.
std::vector<RingPointer::Slot> RingNav::slotInfo() const {
    std::vector<RingPointer::Slot> out;
    for (const auto& s : current) {
        if (!s) out.push_back({});
        else out.push_back({true, bool(s->run), int(s->children.size())});
    }
    return out;
}

// Returns a copy, so a child taken from it does not depend on `current`. No slot, one out of range
// or an empty one gives an empty band.
std::vector<RingSlice> RingNav::childrenOf(std::optional<int> slot) const {
    if (!slot || *slot < 0 || *slot >= int(current.size()) || !current[*slot]) return {};
    return current[*slot]->children;
}

// ---- Pointer, clicks and scrolls.

void RingNav::point(double dx, double dy, std::optional<int> inner) {
    // Shared by tick() and trace(), so both choose alike. The view must exist before the call;
    // repainting is done only for the part of the selection that changed.
    auto selection = RingPointer::point(pointer, dx, dy, inner, slotInfo());
    view->setOuter(selection.bandParent, childrenOf(selection.bandParent));
    if (view->selected != selection.parent) {
        view->selected = selection.parent;
        view->paintSelection();
    }
    if (view->outerSelected != selection.outerSel) {
        view->outerSelected = selection.outerSel;
        view->paintOuter();
    }
}

void RingNav::tick() {
    if (!panel || !view) return;
    CGPoint mouse = NSEventMouseLocation();
    if (held) {
        // Measured from where the press began, not from the panel's centre, since the panel may
        // have been pushed in from an edge. With the pointer at x = 100 the centre lies at 220,
        // and the offset still starts at 0 instead of -120.
        double dx = mouse.x - origin.x, dy = mouse.y - origin.y;
        point(dx, dy, RingPointer::innerCandidate(dx, dy, true, slotInfo()));
        bool still;
        if (heldBy) {
            still = Ring::alone(CGEventSourceFlagsState(kCGEventSourceStateCombinedSessionState), *heldBy);
        } else {
            uint16_t key = 6;
            // Opened by a hot key: its configured key is watched, and the code above stands in
            // when no chord is registered.
            if (auto* registry = Hotkeys::shared())
                if (auto chord = registry->chords().find(Hotkeys::Action::ring); chord != registry->chords().end())
                    key = uint16_t(chord->second.key);
            still = CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, key);
        }
        if (still) return;
        // From here the key is up. A child chosen in the latched band goes before the slice under
        // it.
        auto band = childrenOf(pointer.latched);
        if (pointer.latched && pointer.outerSel && *pointer.outerSel < int(band.size()))
            return run(band[size_t(*pointer.outerSel)], true);
        // Let go with nothing selected, the ring turns into one that waits for clicks, and its
        // idle time starts now.
        if (!view->selected) {
            held = false;
            panel->setIgnoresMouseEvents(false);
            lastInteraction = currentMediaTime();
            return;
        }
        if (*view->selected < int(current.size()) && current[*view->selected]) run(*current[*view->selected], false);
        return;
    }
    CGRect frame = panel->frame();
    double dx = mouse.x - frame.midX(), dy = mouse.y - frame.midY();
    // A changed slice or child restarts the idle clock; a pointer resting in one place does not,
    // so the ring closes after `idleClose`.
    auto before = std::make_pair(view->selected, pointer.outerSel);
    point(dx, dy, RingPointer::innerCandidate(dx, dy, false, slotInfo()));
    if (before != std::make_pair(view->selected, pointer.outerSel)) lastInteraction = currentMediaTime();
    if (currentMediaTime() - lastInteraction > idleClose) close();
}

void RingNav::click(CGPoint inView) {
    if (held || !view) return;
    // Subtracting half the panel's 440 points turns view coordinates into an offset from the
    // centre: a click at (300, 220) becomes (80, 0).
    auto c = RingPointer::click(pointer, inView.x - 220, inView.y - 220, view->outerParent, slotInfo());
    switch (c.kind) {
        case RingPointer::Click::Kind::close: return close();
        case RingPointer::Click::Kind::nothing: return;
        case RingPointer::Click::Kind::fireSlice:
            if (current[size_t(c.slot)]) run(*current[size_t(c.slot)], false);
            return;
        case RingPointer::Click::Kind::fireChild: {
            auto band = childrenOf(c.slot);
            if (c.child < int(band.size())) run(band[size_t(c.child)], pointer.latched.has_value());
            return;
        }
    }
}

void RingNav::step(int by) {
    int count = int(rings().size());
    if (count < 2) return;
    // The second modulo brings a negative step back into range: -1 from index 0 of three gives -1,
    // then 2.
    ringIndex = ((ringIndex + by) % count + count) % count;
    lastInteraction = currentMediaTime();
    redraw();
}

void RingNav::run(const RingSlice& slice, bool fromLatch) {
    // A slice without an action leaves the ring open.
    if (!slice.run) return;
    std::string prefix;
    if (fromLatch && pointer.latched && *pointer.latched < int(current.size()) && current[*pointer.latched])
        prefix = current[*pointer.latched]->label + " → ";
    // Read before close(), which clears the pointer state and the view. For a child the fired slot
    // is its latched parent.
    std::optional<int> fired = pointer.latched ? pointer.latched : (view ? view->selected : std::nullopt);
    std::string name = currentRingName();
    auto action = slice.run;
    close(fired);
    Log::info("ring: " + name + " → " + prefix + slice.label);
    // Posted rather than called, so the action starts after the click or tick that chose it has
    // returned, with the ring's state already cleared.
    RunLoop::main().post([action] { action(); });
}

// ---- Description, trace and render.

nlohmann::json RingNav::describe() {
    auto owner = wm.lock();
    nlohmann::json out;
    std::string binding;
    if (auto* registry = Hotkeys::shared())
        if (auto chord = registry->chords().find(Hotkeys::Action::ring); chord != registry->chords().end())
            binding = chord->second.display;
    out["binding"] = binding;
    out["zire"] = nlohmann::json::array();
    for (auto key : settings().ringZire) out["zire"].push_back(std::string(rawValue(key)));
    out["open"] = panel != nullptr;
    out["rings"] = nlohmann::json::array();
    for (const auto& ring : rings()) {
        nlohmann::json r;
        bool live = ring.name == Ring::kAgentsRing;
        r["ring"] = ring.name;
        r["live"] = live;
        r["slices"] = nlohmann::json::array();
        auto built = slices(ring);
        // The compass has eight points, so later slices are left out. Empty slots are skipped
        // without renumbering the rest.
        for (size_t i = 0; i < built.size() && i < 8; ++i) {
            if (!built[i]) continue;
            nlohmann::json s;
            s["point"] = kCompass[i];
            s["label"] = built[i]->label;
            s["runs"] = bool(built[i]->run);
            if (!live && built[i]->action) s["action"] = *built[i]->action;
            if (!built[i]->children.empty()) {
                s["children"] = nlohmann::json::array();
                for (const auto& c : built[i]->children) s["children"].push_back({{"label", c.label}, {"current", c.current}});
            }
            r["slices"].push_back(std::move(s));
        }
        out["rings"].push_back(std::move(r));
    }
    return out;
}

Result<nlohmann::json, std::string> RingNav::trace(const std::optional<std::string>& named,
                                                   const std::vector<std::pair<double, double>>& path) {
    // The trace borrows `view`, `current`, `pointer` and `ringIndex`, which a shown ring is using,
    // so it refuses to run beside one.
    if (panel) return tl::unexpected(std::string("the ring is open — close it first"));
    auto all = rings();
    auto index = ringNamed(all, named);
    if (!index) return tl::unexpected("no ring '" + named.value_or("") + "'");
    view = std::make_shared<RingView>(CGRect(0, 0, 440, 440));
    ringIndex = int(*index);
    current = slices(all[*index]);
    view->slices = current;
    view->rebuild();
    // Cleared once for the whole path. The state then carries from point to point as it does
    // between ticks, so the order of the path matters.
    pointer = {};
    nlohmann::json out = nlohmann::json::array();
    for (auto [dx, dy] : path) {
        point(dx, dy, RingPointer::innerCandidate(dx, dy, false, slotInfo()));
        nlohmann::json step;
        step["at"] = {dx, dy};
        step["r"] = int(std::hypot(dx, dy));
        if (view->selected && *view->selected < int(current.size()) && current[*view->selected])
            step["inner"] = current[*view->selected]->label;
        if (view->outerParent) {
            auto p = *view->outerParent;
            step["band"] = p < int(current.size()) && current[p] ? current[p]->label : "";
        }
        auto band = childrenOf(pointer.latched);
        if (pointer.latched && pointer.outerSel && *pointer.outerSel < int(band.size()))
            step["child"] = band[size_t(*pointer.outerSel)].label;
        out.push_back(std::move(step));
    }
    // Without a panel no view may remain, since redraw() takes a view as the sign of a shown ring.
    view = nullptr;
    pointer = {};
    return out;
}

// Draws into a view of its own and leaves the shown ring alone. The result is an error text, or
// nullopt once the image is written.
std::optional<std::string> RingNav::render(const std::optional<std::string>& named, std::optional<int> selected,
                                           std::optional<int> child,
                                           std::optional<std::pair<RingView::Motion, double>> frame,
                                           const std::string& path) {
    auto all = rings();
    auto index = ringNamed(all, named);
    if (!index) return "no ring '" + named.value_or("") + "'";
    auto v = std::make_shared<RingView>(CGRect(0, 0, 440, 440));
    auto built = slices(all[*index]);
    v->ringName = UnicodeText::upper(all[*index].name);
    v->ringCount = int(all.size());
    v->ringIndex = int(*index);
    v->slices = built;
    v->rebuild();
    v->selected = selected;
    // `child` counts only when the selected slot exists and has children; otherwise no band is
    // drawn.
    if (selected && *selected >= 0 && *selected < int(built.size()) && built[*selected] &&
        !built[*selected]->children.empty()) {
        v->setOuter(selected, built[*selected]->children);
        v->outerSelected = child;
        v->paintOuter();
    }
    v->paintSelection();
    if (v->outerSelected) v->paintOuter();
    // Applied after the selection is painted, so the chosen moment of the motion is laid over the
    // finished picture.
    if (frame) v->apply(frame->first, frame->second);
    auto written = v->renderPNG(path);
    if (!written) return written.error();
    return std::nullopt;
}

}  // namespace vorn
