/*
 * Keeps the registered chords and turns a matching key press into calls of the installed handlers.
 * Registration asks the scripted failures, the foreign chords and its own table, in that order.
 * fire() looks the key up on the caller's thread and posts the handler run to the main loop. One
 * mutex guards all the tables.
 */
#include "Platform/simdesk/DeskHotKeys.h"

#include <optional>

namespace vorn {

void DeskHotKeys::holdForeign(uint32_t keyCode, uint32_t modifiers) {
    std::lock_guard lock(mutex_);
    foreign_.insert({keyCode, modifiers});
}

void DeskHotKeys::fail(uint32_t keyCode, uint32_t modifiers, int32_t status) {
    std::lock_guard lock(mutex_);
    // noErr is erased rather than stored: a stored one would make registerHotKey report success
    // without making an entry.
    if (status == noErr) failing_.erase({keyCode, modifiers});
    else failing_[{keyCode, modifiers}] = status;
}

uintptr_t DeskHotKeys::installHandler(EventHandlerUPP handler, std::vector<EventTypeSpec> types, void* userData) {
    std::lock_guard lock(mutex_);
    // Handlers and hot keys draw from one counter, so a reference of one kind does not turn up as
    // the other.
    uintptr_t ref = nextRef_++;
    handlers_[ref] = {handler, std::move(types), userData};
    return ref;
}

bool DeskHotKeys::removeHandler(uintptr_t ref) {
    std::lock_guard lock(mutex_);
    return handlers_.erase(ref) > 0;
}

OSStatus DeskHotKeys::registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, uintptr_t* ref) {
    std::lock_guard lock(mutex_);
    auto chord = std::make_pair(keyCode, modifiers);
    if (auto it = failing_.find(chord); it != failing_.end()) return it->second;
    if (foreign_.count(chord)) return eventHotKeyExistsErr;
    for (auto& [r, hk] : hotKeys_)
        if (hk.keyCode == keyCode && hk.modifiers == modifiers) return eventHotKeyExistsErr;
    uintptr_t made = nextRef_++;
    hotKeys_[made] = {keyCode, modifiers, id};
    if (ref) *ref = made;
    return noErr;
}

bool DeskHotKeys::unregisterHotKey(uintptr_t ref) {
    std::lock_guard lock(mutex_);
    return hotKeys_.erase(ref) > 0;
}

// Caps lock does not spoil a match.
bool DeskHotKeys::fire(const CGEventRef& event) {
    if (event->type != kCGEventKeyDown && event->type != kCGEventKeyUp) return false;
    uint32_t key = uint32_t(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode));
    uint32_t mods = carbonModifiers(event->flags) & ~alphaLock;
    std::optional<EventHotKeyID> hit;
    {
        std::lock_guard lock(mutex_);
        for (auto& [ref, hk] : hotKeys_)
            if (hk.keyCode == key && (hk.modifiers & ~alphaLock) == mods) hit = hk.id;
    }
    if (!hit) return false;
    if (event->type == kCGEventKeyUp || CGEventGetIntegerValueField(event, kCGKeyboardEventAutorepeat)) return true;
    // The job may outlive this object and then does nothing; this needs a shared_ptr to own the
    // object. The id is copied, so unregistering the chord before the job runs does not stop it.
    std::weak_ptr<DeskHotKeys> weak = weak_from_this();
    EventHotKeyID id = *hit;
    main_.post([weak, id] {
        if (auto self = weak.lock()) self->runHandlers(id);
    });
    return true;
}

// Collects the handlers under the lock but calls them without it, so a handler may register or
// remove hot keys without a deadlock. The first to answer noErr ends the chain.
void DeskHotKeys::runHandlers(EventHotKeyID id) {
    std::vector<Handler> chain;
    {
        std::lock_guard lock(mutex_);
        // The handler installed last is asked first.
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
            for (auto& h = it->second; auto& t : h.types)
                if (t.eventClass == kEventClassKeyboard && t.eventKind == kEventHotKeyPressed) chain.push_back(h);
    }
    OpaqueEvent e{kEventClassKeyboard, kEventHotKeyPressed, id};
    for (auto& h : chain)
        if (h.handler(nullptr, &e, h.userData) == noErr) break;
}

}  // namespace vorn
