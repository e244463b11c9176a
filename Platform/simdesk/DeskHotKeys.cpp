// The simulated desk's side of hot keys: chords other programs hold or the system refuses, as a
// test scripts them, and a key press matching a registered chord firing the handlers on the main loop.
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/simdesk/DeskInternals.h"

namespace vorn {

void Desk::holdForeignHotKey(uint32_t keyCode, uint32_t modifiers) {
    std::lock_guard lock(in_->hotKeysMutex);
    in_->foreignHotKeys.insert({keyCode, modifiers});
}

void Desk::failHotKey(uint32_t keyCode, uint32_t modifiers, int32_t status) {
    std::lock_guard lock(in_->hotKeysMutex);
    if (status == noErr) in_->failingHotKeys.erase({keyCode, modifiers});
    else in_->failingHotKeys[{keyCode, modifiers}] = status;
}

// A key press that matches a registered chord fires the handlers and is consumed; its release is
// consumed too. Caps lock does not spoil a match.
bool Desk::Internals::fireHotKey(const CGEventRef& event) {
    if (event->type != kCGEventKeyDown && event->type != kCGEventKeyUp) return false;
    uint32_t key = uint32_t(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode));
    uint32_t mods = carbonModifiers(event->flags) & ~alphaLock;
    std::optional<EventHotKeyID> hit;
    {
        std::lock_guard lock(hotKeysMutex);
        for (auto& [ref, hk] : hotKeys)
            if (hk.keyCode == key && (hk.modifiers & ~alphaLock) == mods) hit = hk.id;
    }
    if (!hit) return false;
    if (event->type == kCGEventKeyUp || CGEventGetIntegerValueField(event, kCGKeyboardEventAutorepeat)) return true;
    std::weak_ptr<Desk> weak = desk.weak_from_this();
    EventHotKeyID id = *hit;
    desk.main_.post([weak, id] {
        auto d = weak.lock();
        if (!d) return;
        std::vector<Handler> chain;
        {
            std::lock_guard lock(d->in_->hotKeysMutex);
            // The handler installed last is asked first.
            for (auto it = d->in_->handlers.rbegin(); it != d->in_->handlers.rend(); ++it)
                for (auto& h = it->second; auto& t : h.types)
                    if (t.eventClass == kEventClassKeyboard && t.eventKind == kEventHotKeyPressed) chain.push_back(h);
        }
        OpaqueEvent e{kEventClassKeyboard, kEventHotKeyPressed, id};
        for (auto& h : chain)
            if (h.handler(nullptr, &e, h.userData) == noErr) break;
    });
    return true;
}

}  // namespace vorn
