#pragma once
// The keyboard between macOS virtual key codes and X: each key code's keysym on a US layout (the X
// server then says which keycode carries that keysym), and the modifiers: command is Super (Mod4),
// option is Alt (Mod1), control, shift and caps lock are themselves. Fn has no X modifier.
#include <cstdint>
#include <optional>

#include "Platform/desk/CGEvent.h"

namespace vorn::x11 {

std::optional<uint32_t> keysymForKeyCode(CGKeyCode key);
std::optional<CGKeyCode> keyCodeForKeysym(uint32_t keysym);

// X modifier masks.
inline constexpr uint16_t kShiftMask = 1, kLockMask = 2, kControlMask = 4, kMod1Mask = 8, kMod2Mask = 16,
                          kMod4Mask = 64;

uint16_t xModifiersFromFlags(CGEventFlags flags);
CGEventFlags flagsFromXModifiers(uint16_t state);
// From the Carbon modifiers of a hot key (cmdKey, optionKey …).
uint16_t xModifiersFromCarbon(uint32_t carbon);

// The flag a modifier key stands for (either command, shift, option or control key, caps lock); 0
// for any other key. A modifier key's press or release is a flags-changed event, not a key event.
CGEventFlags modifierFlagOfKey(CGKeyCode key);
// The flags once `key` went down or up, from the X state before it (what a key event reports). Caps
// lock keeps what the state says: it toggles, and the server tells the outcome with the next event.
CGEventFlags flagsAfterKey(uint16_t stateBefore, CGKeyCode key, bool down);

}  // namespace vorn::x11
