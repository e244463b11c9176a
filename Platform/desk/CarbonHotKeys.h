#pragma once
// Carbon hot keys on the simulated desk: chords registered with a signature and identifier fire the
// application's installed keyboard handler (on the main loop) whichever application is in front, and
// the key press does not reach any application. Registration answers a status: a chord held by another
// application or registered twice fails with eventHotKeyExistsErr, and the desk can inject failures.
#include <cstddef>
#include <cstdint>

namespace vorn {

using OSStatus = int32_t;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;
inline constexpr OSStatus eventHotKeyInvalidErr = -9879;

using FourCharCode = uint32_t;
constexpr FourCharCode fourCharCode(const char (&s)[5]) {
    return (FourCharCode(uint8_t(s[0])) << 24) | (FourCharCode(uint8_t(s[1])) << 16) |
           (FourCharCode(uint8_t(s[2])) << 8) | FourCharCode(uint8_t(s[3]));
}

// Carbon modifier flags.
inline constexpr uint32_t cmdKey = 0x100;
inline constexpr uint32_t shiftKey = 0x200;
inline constexpr uint32_t alphaLock = 0x400;
inline constexpr uint32_t optionKey = 0x800;
inline constexpr uint32_t controlKey = 0x1000;

inline constexpr uint32_t kEventClassKeyboard = fourCharCode("keyb");
inline constexpr uint32_t kEventHotKeyPressed = 5;
inline constexpr uint32_t kEventHotKeyReleased = 6;
inline constexpr uint32_t kEventParamDirectObject = fourCharCode("----");
inline constexpr uint32_t typeEventHotKeyID = fourCharCode("hkid");

struct EventHotKeyID {
    FourCharCode signature = 0;
    uint32_t id = 0;
};

struct EventTypeSpec {
    uint32_t eventClass = 0;
    uint32_t eventKind = 0;
};

struct OpaqueEventTarget;
using EventTargetRef = OpaqueEventTarget*;
struct OpaqueEvent {
    uint32_t eventClass = 0;
    uint32_t eventKind = 0;
    EventHotKeyID hotKeyID;
};
using EventRef = const OpaqueEvent*;
struct OpaqueEventHandlerCallRef;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
struct OpaqueEventHandlerRef;
using EventHandlerRef = OpaqueEventHandlerRef*;
struct OpaqueEventHotKeyRef;
using EventHotKeyRef = OpaqueEventHotKeyRef*;
using EventHandlerUPP = OSStatus (*)(EventHandlerCallRef call, EventRef event, void* userData);

EventTargetRef GetApplicationEventTarget();
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, uint32_t numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus RegisterEventHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, EventTargetRef target,
                             uint32_t options, EventHotKeyRef* outRef);
OSStatus UnregisterEventHotKey(EventHotKeyRef hotKey);
OSStatus GetEventParameter(EventRef event, uint32_t name, uint32_t desiredType, uint32_t* actualType, size_t bufferSize,
                           size_t* actualSize, void* data);

// The Carbon modifiers of Core Graphics event flags.
uint32_t carbonModifiers(uint64_t cgFlags);

}  // namespace vorn
