#pragma once
// System-defined events (NSEvent type 14): the auxiliary control buttons (subtype 8) such as the
// sound keys carry their key code and state in `data1`. The desk posts them for its driver's
// `volume-up`, `volume-down` and `mute` keys; taps see them under CGEventMaskBit(14).
#include "Platform/desk/CGEvent.h"

namespace vorn {

inline constexpr CGEventType kCGEventSystemDefined = 14;
inline constexpr int NSEventSubtypeAuxiliaryControlButtons = 8;
// Where the event keeps its subtype and data1 among its numbered fields.
inline constexpr CGEventField kNSEventSubtypeField = 0x5301;
inline constexpr CGEventField kNSEventData1Field = 0x5302;

CGEventRef CGEventCreateSystemDefined(int subtype, int64_t data1, CGEventFlags flags);
int64_t NSEventSubtype(const CGEventRef& event);
int64_t NSEventData1(const CGEventRef& event);

}  // namespace vorn
