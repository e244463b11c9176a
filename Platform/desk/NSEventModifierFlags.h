/*
 * Modifier bits of an event's flags, one bit for each modifier, to be combined with "or" and
 * tested with "and".
 */
#pragma once
// AppKit's modifier flag bits (NSEvent.ModifierFlags), as events carry them in their flags.
#include <cstdint>

namespace vorn {

using NSEventModifierFlags = uint64_t;
inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock = 1 << 16;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1 << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1 << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1 << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1 << 20;
inline constexpr NSEventModifierFlags NSEventModifierFlagNumericPad = 1 << 21;
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction = 1 << 23;
// Keeps bits 16 to 31 and drops the lower sixteen, where KeyNames puts its marks for right-hand
// keys: 0x100010 becomes 0x100000, plain command.
inline constexpr NSEventModifierFlags NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL;

}  // namespace vorn
