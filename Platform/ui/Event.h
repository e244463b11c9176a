#pragma once
// An input event as the application kit hands it to windows and views: mouse buttons, movement,
// hover, scroll wheel and keys, with macOS's event type numbers, virtual key codes and modifier
// flag bits. Events come from tests and from the simulated desk through Application::sendEvent.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Geometry.h"

namespace vorn {

class TrackingArea;

// The raw values are NSEvent.EventType's.
enum class EventType : uint32_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    mouseEntered = 8,
    mouseExited = 9,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    rotate = 18,
    beginGesture = 19,
    endGesture = 20,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    gesture = 29,
    magnify = 30,
    swipe = 31,
    smartMagnify = 32,
    quickLook = 33,
    pressure = 34,
};

using EventMask = uint64_t;
constexpr EventMask eventMask(EventType type) { return EventMask(1) << static_cast<uint32_t>(type); }
inline constexpr EventMask anyEventMask = ~EventMask(0);

// Modifier flags are NSEvent's (NSEventModifierFlagShift, …, from NSEventModifierFlags.h).

// macOS virtual key codes (kVK_*) of the keys the kit itself interprets.
namespace KeyCode {
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t tab = 48;
inline constexpr uint16_t space = 49;
inline constexpr uint16_t deleteBackward = 51;
inline constexpr uint16_t escape = 53;
inline constexpr uint16_t keypadEnter = 76;
inline constexpr uint16_t deleteForward = 117;
inline constexpr uint16_t leftArrow = 123;
inline constexpr uint16_t rightArrow = 124;
inline constexpr uint16_t downArrow = 125;
inline constexpr uint16_t upArrow = 126;
inline constexpr uint16_t home = 115;
inline constexpr uint16_t end = 119;
}  // namespace KeyCode

// NSEventPhase bits of scroll and gesture events.
namespace EventPhase {
inline constexpr int began = 1;
inline constexpr int stationary = 2;
inline constexpr int changed = 4;
inline constexpr int ended = 8;
inline constexpr int cancelled = 16;
inline constexpr int mayBegin = 32;
}  // namespace EventPhase

struct Event {
    EventType type = EventType::mouseMoved;
    // Where the pointer is, in desk coordinates (points, origin top left of the primary display).
    CGPoint deskLocation;
    // The same in the receiving window's base coordinates (origin bottom left of the window, y up);
    // filled in by the window that receives the event.
    CGPoint locationInWindow;
    // The own window the event is for; 0 lets the application find it from the location.
    uint32_t windowNumber = 0;
    int buttonNumber = 0;  // 0 left, 1 right, 2 and up other buttons
    int clickCount = 0;
    uint16_t keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    uint64_t modifierFlags = 0;
    // The flags with their device-dependent bits (which hand's modifier is down), as
    // NSEvent.modifierFlags.rawValue carries them.
    uint64_t rawModifierFlags = 0;
    bool isARepeat = false;
    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    // Gestures (rotate … pressure): the deltas, the raw phase and every touch's phase bits.
    double deltaX = 0;
    double deltaY = 0;
    int phase = 0;
    std::vector<int> touchPhases;
    // Scroll events of a trackpad: the momentum phase after the fingers lift (NSEventPhase bits, as
    // `phase` for the fingers), and whether the user's natural-scrolling setting inverted the deltas.
    int momentumPhase = 0;
    bool isDirectionInvertedFromDevice = false;
    double timestamp = 0;
    // For entered and exited events: the area crossed.
    const TrackingArea* trackingArea = nullptr;

    bool isMouse() const;
    bool isKey() const { return type == EventType::keyDown || type == EventType::keyUp || type == EventType::flagsChanged; }

    // Builders for tests and for the desk. Mouse types pick the button from the type.
    static Event mouse(EventType type, CGPoint deskLocation, int clickCount = 1, uint64_t modifiers = 0);
    static Event key(uint16_t keyCode, std::string characters, uint64_t modifiers = 0, EventType type = EventType::keyDown);
    static Event scroll(CGPoint deskLocation, double deltaY, double deltaX = 0, bool precise = true);
};

}  // namespace vorn
