/*
 * Checks the translation between Mac key codes and X keysyms, and between the modifier bits of
 * both systems. Keys go from name to code to keysym and back; modifiers go from event flags to X
 * and back, and also through the Carbon form used for hot keys.
 */
#include "Platform/desk/x11/KeySyms.h"

#include <gtest/gtest.h>

#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/desk/KeyNames.h"

namespace vorn::x11 {
namespace {

TEST(KeySyms, EveryNamedKeyHasAKeysymThatLeadsBackToIt) {
    for (const char* name : {"a", "z", "q", "0", "9", "-", "=", "[", "]", ";", "'", "\\", ",", ".", "/", "`", "return",
                             "tab", "space", "delete", "esc", "f1", "f5", "f12", "left", "right", "up", "down", "cmd",
                             "rightcmd", "shift", "alt", "ctrl", "capslock"}) {
        auto code = KeyNames::keyCode(name);
        ASSERT_TRUE(code) << name;
        auto keysym = keysymForKeyCode(*code);
        ASSERT_TRUE(keysym) << name;
        // The way back must give the very same code, so no two keys in this list may share a
        // keysym.
        EXPECT_EQ(keyCodeForKeysym(*keysym), code) << name;
    }
    // Key code 0 is a real key, so failure has to be an empty optional and cannot be signalled by
    // zero.
    EXPECT_EQ(keysymForKeyCode(0), uint32_t('a'));
    EXPECT_EQ(keysymForKeyCode(36), 0xff0du);  // Return
    EXPECT_EQ(keysymForKeyCode(55), 0xffebu);  // command is Super_L
    EXPECT_EQ(keyCodeForKeysym('A'), CGKeyCode(0));  // a shifted letter is the same key
    EXPECT_FALSE(keysymForKeyCode(63));  // fn has no X key
    EXPECT_FALSE(keyCodeForKeysym(0x12345678));
}

TEST(KeySyms, ModifiersMapBothWaysAndFromHotKeyChords) {
    struct Case {
        CGEventFlags flags;
        uint16_t x;
    };
    const Case cases[] = {
        {0, 0},
        {kCGEventFlagMaskCommand, kMod4Mask},
        {kCGEventFlagMaskAlternate, kMod1Mask},
        {kCGEventFlagMaskControl, kControlMask},
        {kCGEventFlagMaskShift, kShiftMask},
        {kCGEventFlagMaskAlphaShift, kLockMask},
        {kCGEventFlagMaskCommand | kCGEventFlagMaskShift | kCGEventFlagMaskControl, kMod4Mask | kShiftMask | kControlMask},
    };
    // Each row is read in both directions, so the mapping must be one to one. The last row shows
    // that combined bits are translated independently.
    for (const Case& c : cases) {
        EXPECT_EQ(xModifiersFromFlags(c.flags), c.x) << c.flags;
        EXPECT_EQ(flagsFromXModifiers(c.x), c.flags) << c.x;
        EXPECT_EQ(xModifiersFromCarbon(carbonModifiers(c.flags)), c.x) << c.flags;
    }
    // Num lock (Mod2) and fn carry no meaning a chord can hold.
    EXPECT_EQ(flagsFromXModifiers(kMod2Mask), CGEventFlags(0));
    EXPECT_EQ(xModifiersFromFlags(kCGEventFlagMaskSecondaryFn), 0);
}

}  // namespace
}  // namespace vorn::x11
