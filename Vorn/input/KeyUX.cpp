/*
 * Shows the leader card and the key reference card, and runs the keyboard tap behind the first.
 * leader opens the card and starts the tap; tapCallback passes a key press to handleLeaderKey,
 * which queues the chosen action and then the closing. A key, the timeout, a refused tap and
 * destruction all end in cancelLeader. whichPanel_ doubles as the mark that the leader is active.
 * Queued work holds self_ weakly and lapses with the object, whereas the tap holds a bare pointer.
 */
#include "Vorn/input/KeyUX.h"

#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Vorn/input/Hotkeys.h"
#include "Vorn/input/KeyCardView.h"
#include "Vorn/base/Log.h"

namespace vorn {

namespace {
constexpr double kLeaderSeconds = 5.0;
constexpr CGKeyCode kEscape = 53;
}  // namespace

KeyUX::KeyUX(RunLoop& loop) : loop_(loop), self_(std::make_shared<KeyUX*>(this)) {}

KeyUX::~KeyUX() {
    // The tap carries this object's bare address, so it must be stopped before the object goes.
    cancelLeader();
    closeCheat();
}

void KeyUX::later(std::function<void(KeyUX&)> job, double delay) {
    std::weak_ptr<KeyUX*> weak = self_;
    auto run = [weak, job = std::move(job)] {
        if (auto self = weak.lock()) job(**self);
    };
    // A delayed job leaves its identifier in leaderTimeout_, the one place for it, so a second
    // delayed job would make the first impossible to cancel. Jobs without delay cannot be
    // cancelled.
    if (delay > 0) leaderTimeout_ = loop_.after(delay, std::move(run));
    else loop_.post(std::move(run));
}

void KeyUX::leader() {
    if (whichPanel_) return;
    auto* registry = Hotkeys::shared();
    if (!registry) return;
    whichPanel_ = card("LEADER \u00B7 PRESS A KEY", Hotkeys::leaderCardEntries(registry->leaderEntries()), 4);
    whichPanel_->orderFrontRegardless();
    // The card must exist before this call: a refused tap takes it down through cancelLeader, and
    // tapCallback switches a disabled tap on again only while it is up.
    startTap();
    if (!whichPanel_) return;  // the tap was refused and the leader is idle again
    later([](KeyUX& self) { self.cancelLeader(); }, kLeaderSeconds);
}

void KeyUX::startTap() {
    // The default option lets the callback discard events, which a listen-only tap cannot do. Only
    // key-down events are asked for, so the release of a claimed key still travels on.
    tap_ = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                            CGEventMaskBit(kCGEventKeyDown), &KeyUX::tapCallback, this);
    if (!tap_) {
        Log::warn("leader: keyboard tap refused \u2014 Accessibility?");
        cancelLeader();
        return;
    }
    tapSource_ = CFMachPortCreateRunLoopSource(tap_);
    CFRunLoopAddSource(loop_, tapSource_);
    CGEventTapEnable(tap_, true);
}

CGEventRef KeyUX::tapCallback(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* userInfo) {
    auto* self = static_cast<KeyUX*>(userInfo);
    if (!self) return event;
    if (type == kCGEventTapDisabledByTimeout || type == kCGEventTapDisabledByUserInput) {
        // The system switched the tap off; while the overlay is up it must keep claiming keys.
        if (self->tap_ && self->whichPanel_) CGEventTapEnable(self->tap_, true);
        return event;
    }
    if (type != kCGEventKeyDown) return event;
    self->handleLeaderKey(event);
    // A null event drops the press, whether or not an action was listed for the key.
    return nullptr;
}

void KeyUX::handleLeaderKey(const CGEventRef& event) {
    auto code = CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode);
    if (code != kEscape) {
        if (auto* registry = Hotkeys::shared()) {
            for (const auto& entry : registry->leaderEntries()) {
                if (entry.key != code) continue;
                // The action is copied because the entry belongs to a temporary list that is gone
                // when the job runs. Running it from the loop also lets the callback return
                // quickly; the system switches off a tap that is slow to answer.
                Hotkeys::Action action = entry.action;
                later([action](KeyUX& self) {
                    if (self.perform) self.perform(action);
                });
                break;
            }
        }
    }
    // Escape and unlisted keys close the card too. The closing is queued because it invalidates
    // the tap whose callback is still running.
    later([](KeyUX& self) { self.cancelLeader(); });
}

void KeyUX::cancelLeader() {
    // Without this, the five-second timer of a finished leader could close a card opened after it.
    if (leaderTimeout_) loop_.cancel(*leaderTimeout_);
    leaderTimeout_.reset();
    stopTap();
    if (whichPanel_) whichPanel_->orderOut();
    whichPanel_.reset();
}

void KeyUX::stopTap() {
    if (tap_) {
        CGEventTapEnable(tap_, false);
        CFMachPortInvalidate(tap_);
    }
    if (tapSource_) CFRunLoopRemoveSource(loop_, tapSource_);
    tap_.reset();
    tapSource_.reset();
}

void KeyUX::toggleCheatSheet() {
    if (cheatPanel_) {
        closeCheat();
        return;
    }
    auto entries = Hotkeys::cheatSheetEntries([](Hotkeys::Action a) { return Hotkeys::displayLabel(a); });
    if (!commandKeyName.empty()) entries.push_back({"\u2318", "is the " + commandKeyName + " key"});
    cheatPanel_ = card("VORN \u00B7 KEY REFERENCE", std::move(entries), 3);
    cheatPanel_->orderFrontRegardless();
    std::weak_ptr<KeyUX*> weak = self_;
    EventMask mask = eventMask(EventType::leftMouseDown) | eventMask(EventType::rightMouseDown) | eventMask(EventType::keyDown);
    clickMonitor_ = Application::shared().addGlobalMonitor(mask, [weak](const Event&) {
        if (auto self = weak.lock()) (*self)->closeCheat();
    });
    // Zero means that no monitor was installed, so closeCheat must find nothing to remove.
    if (clickMonitor_ == 0u) clickMonitor_.reset();
}

void KeyUX::closeCheat() {
    if (cheatPanel_) cheatPanel_->orderOut();
    cheatPanel_.reset();
    if (clickMonitor_) Application::shared().removeMonitor(*clickMonitor_);
    clickMonitor_.reset();
}

std::shared_ptr<Panel> KeyUX::card(const std::string& title, std::vector<Hotkeys::CardEntry> entries, std::size_t columns) {
    auto view = std::make_shared<KeyCardView>(title, std::move(entries), columns);
    const auto& g = view->geometry();
    CGPoint mouse = NSEventMouseLocation();
    std::optional<NSScreen> screen;
    // The edges count as inside, so a pointer on the border of two screens takes the first one
    // listed.
    for (auto& s : NSScreen::screens())
        if (mouse.x >= s.frame.minX() && mouse.x <= s.frame.maxX() && mouse.y >= s.frame.minY() && mouse.y <= s.frame.maxY()) {
            screen = s;
            break;
        }
    if (!screen) screen = NSScreen::mainScreen();
    // With no screen at all the card is centred on the origin: a width of 600 puts its left edge
    // at 0 - 300 = -300.
    CGRect on = screen ? screen->frame : CGRect(0, 0, 0, 0);
    CGRect frame(on.midX() - g.width / 2, on.midY() - g.height / 2, g.width, g.height);
    auto panel = std::make_shared<Panel>(frame, WindowStyle::nonactivatingPanel);
    // With no background and a panel that is not opaque, the area outside the card's rounded
    // corners stays clear.
    panel->backgroundColor.reset();
    panel->setLevel(WindowLevel::floating);
    panel->isOpaque = false;
    panel->hidesOnDeactivate = false;
    panel->hasShadow = true;
    panel->collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::transient;
    panel->setContentView(view);
    return panel;
}

}  // namespace vorn
