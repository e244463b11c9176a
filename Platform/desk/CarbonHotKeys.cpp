/*
 * Passes Carbon's event handler and hot key calls on to the current WindowSystem, which keeps the
 * registrations. The references handed out are its integer handles cast to opaque pointers, so
 * they must come back unchanged and never be dereferenced. An installed handler learns which chord
 * fired by calling GetEventParameter on its event.
 */
#include "Platform/desk/CarbonHotKeys.h"

#include <cstring>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

namespace {
struct OpaqueTargetTag {};
// Only its address is used, as a non-null target that passes the checks below.
OpaqueTargetTag gApplicationTarget;

uintptr_t refOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }
}  // namespace

EventTargetRef GetApplicationEventTarget() { return reinterpret_cast<EventTargetRef>(&gApplicationTarget); }

// Command with Alternate gives 0x100 | 0x800 = 0x900; flags not tested here are dropped.
uint32_t carbonModifiers(uint64_t f) {
    uint32_t m = 0;
    if (f & kCGEventFlagMaskCommand) m |= cmdKey;
    if (f & kCGEventFlagMaskShift) m |= shiftKey;
    if (f & kCGEventFlagMaskAlphaShift) m |= alphaLock;
    if (f & kCGEventFlagMaskAlternate) m |= optionKey;
    if (f & kCGEventFlagMaskControl) m |= controlKey;
    return m;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, uint32_t numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef) {
    // A null list is accepted only together with a count of zero.
    if (!target || !handler || (numTypes && !list)) return paramErr;
    uintptr_t ref = WindowSystem::current()->installHandler(handler, std::vector<EventTypeSpec>(list, list + numTypes), userData);
    if (outRef) *outRef = reinterpret_cast<EventHandlerRef>(ref);
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
    return WindowSystem::current()->removeHandler(refOf(handler)) ? noErr : paramErr;
}

OSStatus RegisterEventHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, EventTargetRef target, uint32_t,
                             EventHotKeyRef* outRef) {
    // Cleared first, so a failed registration leaves null rather than a stale reference.
    if (outRef) *outRef = nullptr;
    if (!target) return paramErr;
    uintptr_t ref = 0;
    OSStatus status = WindowSystem::current()->registerHotKey(keyCode, modifiers, id, &ref);
    if (status == noErr && outRef) *outRef = reinterpret_cast<EventHotKeyRef>(ref);
    return status;
}

OSStatus UnregisterEventHotKey(EventHotKeyRef hotKey) {
    return WindowSystem::current()->unregisterHotKey(refOf(hotKey)) ? noErr : eventHotKeyInvalidErr;
}

OSStatus GetEventParameter(EventRef event, uint32_t name, uint32_t desiredType, uint32_t* actualType, size_t bufferSize,
                           size_t* actualSize, void* data) {
    if (!event) return paramErr;
    if (name != kEventParamDirectObject || desiredType != typeEventHotKeyID || event->eventClass != kEventClassKeyboard)
        return eventParameterNotFoundErr;
    // A buffer too small for the whole identifier fails with nothing written.
    if (bufferSize < sizeof(EventHotKeyID) || !data) return paramErr;
    std::memcpy(data, &event->hotKeyID, sizeof(EventHotKeyID));
    if (actualType) *actualType = typeEventHotKeyID;
    if (actualSize) *actualSize = sizeof(EventHotKeyID);
    return noErr;
}

}  // namespace vorn
