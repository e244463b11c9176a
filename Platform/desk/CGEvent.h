#pragma once
// Input events of the simulated window server, with macOS's event types, virtual key codes,
// modifier flag bits and numbered fields, and the event-source state queries (which buttons and
// keys are down, which modifiers are held, how long since an event of a type).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Platform/desk/CGGeometry.h"

namespace vorn {

using CGEventType = uint32_t;
inline constexpr CGEventType kCGEventNull = 0;
inline constexpr CGEventType kCGEventLeftMouseDown = 1;
inline constexpr CGEventType kCGEventLeftMouseUp = 2;
inline constexpr CGEventType kCGEventRightMouseDown = 3;
inline constexpr CGEventType kCGEventRightMouseUp = 4;
inline constexpr CGEventType kCGEventMouseMoved = 5;
inline constexpr CGEventType kCGEventLeftMouseDragged = 6;
inline constexpr CGEventType kCGEventRightMouseDragged = 7;
inline constexpr CGEventType kCGEventKeyDown = 10;
inline constexpr CGEventType kCGEventKeyUp = 11;
inline constexpr CGEventType kCGEventFlagsChanged = 12;
inline constexpr CGEventType kCGEventScrollWheel = 22;
inline constexpr CGEventType kCGEventOtherMouseDown = 25;
inline constexpr CGEventType kCGEventOtherMouseUp = 26;
inline constexpr CGEventType kCGEventOtherMouseDragged = 27;
// Gesture events carry the NSEvent type numbers as raw event types.
inline constexpr CGEventType kCGEventGestureRotate = 18;
inline constexpr CGEventType kCGEventGestureBegin = 19;
inline constexpr CGEventType kCGEventGestureEnd = 20;
inline constexpr CGEventType kCGEventGesture = 29;
inline constexpr CGEventType kCGEventGestureMagnify = 30;
inline constexpr CGEventType kCGEventGestureSwipe = 31;
inline constexpr CGEventType kCGEventGestureSmartMagnify = 32;
inline constexpr CGEventType kCGEventGestureQuickLook = 33;
inline constexpr CGEventType kCGEventGesturePressure = 34;
inline constexpr CGEventType kCGEventDockControl = 38;
inline constexpr CGEventType kCGEventTapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr CGEventType kCGEventTapDisabledByUserInput = 0xFFFFFFFF;
inline constexpr CGEventType kCGAnyInputEventType = 0xFFFFFFFF;

using CGEventMask = uint64_t;
constexpr CGEventMask CGEventMaskBit(CGEventType type) { return type < 64 ? (CGEventMask(1) << type) : 0; }
inline constexpr CGEventMask kCGEventMaskForAllEvents = ~CGEventMask(0);

using CGEventFlags = uint64_t;
inline constexpr CGEventFlags kCGEventFlagMaskAlphaShift = 0x00010000;
inline constexpr CGEventFlags kCGEventFlagMaskShift = 0x00020000;
inline constexpr CGEventFlags kCGEventFlagMaskControl = 0x00040000;
inline constexpr CGEventFlags kCGEventFlagMaskAlternate = 0x00080000;
inline constexpr CGEventFlags kCGEventFlagMaskCommand = 0x00100000;
inline constexpr CGEventFlags kCGEventFlagMaskNumericPad = 0x00200000;
inline constexpr CGEventFlags kCGEventFlagMaskHelp = 0x00400000;
inline constexpr CGEventFlags kCGEventFlagMaskSecondaryFn = 0x00800000;

using CGEventField = int;
inline constexpr CGEventField kCGMouseEventNumber = 0;
inline constexpr CGEventField kCGMouseEventClickState = 1;
inline constexpr CGEventField kCGMouseEventButtonNumber = 3;
inline constexpr CGEventField kCGKeyboardEventAutorepeat = 8;
inline constexpr CGEventField kCGKeyboardEventKeycode = 9;
inline constexpr CGEventField kCGScrollWheelEventDeltaAxis1 = 11;
inline constexpr CGEventField kCGScrollWheelEventDeltaAxis2 = 12;
inline constexpr CGEventField kCGEventTargetUnixProcessID = 41;
inline constexpr CGEventField kCGScrollWheelEventIsContinuous = 88;
inline constexpr CGEventField kCGScrollWheelEventScrollPhase = 99;
inline constexpr CGEventField kCGScrollWheelEventMomentumPhase = 123;
// Not a public field of the real framework: the simulated trackpad's natural-scrolling flag.
inline constexpr CGEventField kVornScrollWheelEventInvertedFromDevice = 1000;
// Nor these: a pinch's change of magnification and a rotation's turn in degrees (counter-clockwise),
// what NSEvent's magnification and rotation give of a magnify and a rotate event.
inline constexpr CGEventField kVornGestureMagnification = 1001;
inline constexpr CGEventField kVornGestureRotation = 1002;
inline constexpr CGEventField kCGMouseEventWindowUnderMousePointer = 91;

using CGMouseButton = uint32_t;
inline constexpr CGMouseButton kCGMouseButtonLeft = 0;
inline constexpr CGMouseButton kCGMouseButtonRight = 1;
inline constexpr CGMouseButton kCGMouseButtonCenter = 2;

using CGKeyCode = uint16_t;

// Touch phases of a gesture event's touches (NSTouchPhase bits).
inline constexpr int NSTouchPhaseBegan = 1, NSTouchPhaseMoved = 2, NSTouchPhaseStationary = 4,
                     NSTouchPhaseEnded = 8, NSTouchPhaseCancelled = 16;

struct CGEvent {
    CGEventType type = kCGEventNull;
    CGPoint location;
    CGEventFlags flags = 0;
    double timestamp = 0;  // set when the event is posted
    std::map<CGEventField, int64_t> integers;
    std::map<CGEventField, double> doubles;
    // Gestures: deltas, phase and touches as the event carries them.
    double deltaX = 0;
    double deltaY = 0;
    int phase = 0;
    std::vector<int> touchPhases;
};
using CGEventRef = std::shared_ptr<CGEvent>;

CGEventRef CGEventCreate(CGEventType type);
CGEventRef CGEventCreateCopy(const CGEventRef& event);
// Mouse events: down, up, moved or dragged of the given button at a point in desk coordinates.
CGEventRef CGEventCreateMouseEvent(CGEventType type, CGPoint location, CGMouseButton button);
CGEventRef CGEventCreateKeyboardEvent(CGKeyCode key, bool keyDown);
// Line deltas: vertical first, as CGEventCreateScrollWheelEvent takes them.
CGEventRef CGEventCreateScrollWheelEvent(int32_t vertical, int32_t horizontal);

CGEventType CGEventGetType(const CGEventRef& event);
CGPoint CGEventGetLocation(const CGEventRef& event);
void CGEventSetLocation(const CGEventRef& event, CGPoint location);
CGEventFlags CGEventGetFlags(const CGEventRef& event);
void CGEventSetFlags(const CGEventRef& event, CGEventFlags flags);
int64_t CGEventGetIntegerValueField(const CGEventRef& event, CGEventField field);
void CGEventSetIntegerValueField(const CGEventRef& event, CGEventField field, int64_t value);
double CGEventGetDoubleValueField(const CGEventRef& event, CGEventField field);
void CGEventSetDoubleValueField(const CGEventRef& event, CGEventField field, double value);

using CGEventSourceStateID = int32_t;
inline constexpr CGEventSourceStateID kCGEventSourceStatePrivate = -1;
inline constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;
inline constexpr CGEventSourceStateID kCGEventSourceStateHIDSystemState = 1;

// The state of the current desk's input devices.
bool CGEventSourceButtonState(CGEventSourceStateID state, CGMouseButton button);
bool CGEventSourceKeyState(CGEventSourceStateID state, CGKeyCode key);
CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID state);
double CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID state, CGEventType type);

using CGEventTapLocation = uint32_t;
inline constexpr CGEventTapLocation kCGHIDEventTap = 0;
inline constexpr CGEventTapLocation kCGSessionEventTap = 1;
inline constexpr CGEventTapLocation kCGAnnotatedSessionEventTap = 2;

// Injects an event into the current desk as if it came from the hardware.
void CGEventPost(CGEventTapLocation tap, const CGEventRef& event);

// Virtual key codes (US layout) of the keys the system uses by name.
namespace kVK {
inline constexpr CGKeyCode ANSI_A = 0, ANSI_S = 1, ANSI_D = 2, ANSI_F = 3, ANSI_H = 4, ANSI_G = 5, ANSI_Z = 6,
                           ANSI_X = 7, ANSI_C = 8, ANSI_V = 9, ANSI_B = 11, ANSI_Q = 12, ANSI_W = 13, ANSI_E = 14,
                           ANSI_R = 15, ANSI_Y = 16, ANSI_T = 17, ANSI_1 = 18, ANSI_2 = 19, ANSI_3 = 20,
                           ANSI_4 = 21, ANSI_6 = 22, ANSI_5 = 23, ANSI_Equal = 24, ANSI_9 = 25, ANSI_7 = 26,
                           ANSI_Minus = 27, ANSI_8 = 28, ANSI_0 = 29, ANSI_RightBracket = 30, ANSI_O = 31,
                           ANSI_U = 32, ANSI_LeftBracket = 33, ANSI_I = 34, ANSI_P = 35, Return = 36, ANSI_L = 37,
                           ANSI_J = 38, ANSI_Quote = 39, ANSI_K = 40, ANSI_Semicolon = 41, ANSI_Comma = 43,
                           ANSI_Slash = 44, ANSI_N = 45, ANSI_M = 46, ANSI_Period = 47, Tab = 48, Space = 49,
                           ANSI_Grave = 50, Delete = 51, Escape = 53, RightCommand = 54, Command = 55, Shift = 56,
                           CapsLock = 57, Option = 58, Control = 59, RightShift = 60, RightOption = 61,
                           RightControl = 62, Function = 63, LeftArrow = 123, RightArrow = 124,
                           DownArrow = 125, UpArrow = 126;
}  // namespace kVK

}  // namespace vorn
