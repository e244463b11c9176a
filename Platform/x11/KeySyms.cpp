/*
 * Translates keys and modifiers between the Mac's codes and X's. Keys go through one table read in
 * either direction; modifier flags go through a table of mask pairs, with a separate path for
 * Carbon masks. flagsAfterKey builds on these to give the flags that hold once a key event has
 * taken effect.
 */
#include "Platform/x11/KeySyms.h"

#include <utility>

#include "Platform/desk/CarbonHotKeys.h"

namespace vorn::x11 {

namespace {

// A printable key's keysym equals its character code, so the table can write it as a literal. No
// key and no keysym has two rows, which makes the two lookups inverse to each other; on a
// duplicate the first row would win.
struct Row {
    CGKeyCode key;
    uint32_t keysym;
};

// US layout; the unshifted keysym of each key.
constexpr Row kRows[] = {
    {0, 'a'}, {1, 's'}, {2, 'd'}, {3, 'f'}, {4, 'h'}, {5, 'g'}, {6, 'z'}, {7, 'x'}, {8, 'c'}, {9, 'v'},
    {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'}, {18, '1'}, {19, '2'},
    {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {24, '='}, {25, '9'}, {26, '7'}, {27, '-'}, {28, '8'},
    {29, '0'}, {30, ']'}, {31, 'o'}, {32, 'u'}, {33, '['}, {34, 'i'}, {35, 'p'}, {36, 0xff0d}, {37, 'l'},
    {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'}, {42, '\\'}, {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'},
    {47, '.'}, {48, 0xff09}, {49, ' '}, {50, '`'}, {51, 0xff08}, {53, 0xff1b},
    // Modifiers: right command, command, shift, caps lock, option, control, right shift, right option,
    // right control.
    {54, 0xffec}, {55, 0xffeb}, {56, 0xffe1}, {57, 0xffe5}, {58, 0xffe9}, {59, 0xffe3}, {60, 0xffe2},
    {61, 0xffea}, {62, 0xffe4},
    // Volume up, down, mute.
    {72, 0x1008ff13}, {73, 0x1008ff11}, {74, 0x1008ff12},
    // F1 … F12.
    {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0}, {118, 0xffc1}, {96, 0xffc2}, {97, 0xffc3}, {98, 0xffc4},
    {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},
    // Home, page up, forward delete, end, page down, arrows.
    {115, 0xff50}, {116, 0xff55}, {117, 0xffff}, {119, 0xff57}, {121, 0xff56},
    {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52},
};

}  // namespace

std::optional<uint32_t> keysymForKeyCode(CGKeyCode key) {
    for (const Row& r : kRows)
        if (r.key == key) return r.keysym;
    return std::nullopt;
}

// Only letters are folded: 'A' (65) becomes 'a' (97) and gives key 0, while '!' has no row and
// gives none.
std::optional<CGKeyCode> keyCodeForKeysym(uint32_t keysym) {
    // Shifted letters name the same key.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    for (const Row& r : kRows)
        if (r.keysym == keysym) return r.key;
    return std::nullopt;
}

namespace {
// Read in both directions; bits without a row here are dropped.
constexpr std::pair<CGEventFlags, uint16_t> kModifierPairs[] = {
    {kCGEventFlagMaskShift, kShiftMask},   {kCGEventFlagMaskAlphaShift, kLockMask},
    {kCGEventFlagMaskControl, kControlMask}, {kCGEventFlagMaskAlternate, kMod1Mask},
    {kCGEventFlagMaskCommand, kMod4Mask},
};
}  // namespace

uint16_t xModifiersFromFlags(CGEventFlags flags) {
    uint16_t m = 0;
    for (auto [flag, mask] : kModifierPairs)
        if (flags & flag) m |= mask;
    return m;
}

CGEventFlags flagsFromXModifiers(uint16_t state) {
    CGEventFlags f = 0;
    for (auto [flag, mask] : kModifierPairs)
        if (state & mask) f |= flag;
    return f;
}

// Carbon's masks use other bit values than CGEventFlags, so kModifierPairs cannot serve; the X
// side of each pairing must stay the same as there.
uint16_t xModifiersFromCarbon(uint32_t carbon) {
    uint16_t m = 0;
    if (carbon & cmdKey) m |= kMod4Mask;
    if (carbon & shiftKey) m |= kShiftMask;
    if (carbon & alphaLock) m |= kLockMask;
    if (carbon & optionKey) m |= kMod1Mask;
    if (carbon & controlKey) m |= kControlMask;
    return m;
}

// The numbers are those of the modifier rows in kRows; left and right keys share a flag.
CGEventFlags modifierFlagOfKey(CGKeyCode key) {
    switch (key) {
        case 55:
        case 54: return kCGEventFlagMaskCommand;
        case 56:
        case 60: return kCGEventFlagMaskShift;
        case 57: return kCGEventFlagMaskAlphaShift;
        case 58:
        case 61: return kCGEventFlagMaskAlternate;
        case 59:
        case 62: return kCGEventFlagMaskControl;
        default: return 0;
    }
}

// X reports the modifiers as they were before the event, so the key's own flag is applied here:
// pressing Shift from state 0 gives the shift flag.
CGEventFlags flagsAfterKey(uint16_t stateBefore, CGKeyCode key, bool down) {
    CGEventFlags flags = flagsFromXModifiers(stateBefore);
    CGEventFlags flag = modifierFlagOfKey(key);
    // Caps Lock toggles, so down or up does not tell whether the lock is on; its state is passed
    // on as it was.
    if (!flag || flag == kCGEventFlagMaskAlphaShift) return flags;
    return down ? flags | flag : flags & ~flag;
}

}  // namespace vorn::x11
