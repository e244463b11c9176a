/*
 * Checks the translation between Mac key codes and X keysyms, and between event flags and X
 * modifier masks, in both directions. Key names pass through KeyNames to a code, then to a keysym
 * and back, while chords also pass through Carbon modifiers on their way to an X mask. The last
 * test joins the two sides: an X state and one key event give the flags that hold afterwards.
 */
#include "Platform/x11/KeySyms.h"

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
        // The way back must reach the same code, so no two of these keys may share a keysym; left
        // and right command need one each.
        EXPECT_EQ(keyCodeForKeysym(*keysym), code) << name;
    }
    // Code 0 is a real key, the letter a, so a missing key has to be an empty optional and never
    // 0.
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
    for (const Case& c : cases) {
        EXPECT_EQ(xModifiersFromFlags(c.flags), c.x) << c.flags;
        EXPECT_EQ(flagsFromXModifiers(c.x), c.flags) << c.x;
        // A hot key chord must arrive at the same X mask as the flags it was made from, or a grab
        // would wait for another chord.
        EXPECT_EQ(xModifiersFromCarbon(carbonModifiers(c.flags)), c.x) << c.flags;
    }
    // Num lock (Mod2) and fn carry no meaning a chord can hold.
    EXPECT_EQ(flagsFromXModifiers(kMod2Mask), CGEventFlags(0));
    EXPECT_EQ(xModifiersFromFlags(kCGEventFlagMaskSecondaryFn), 0);
}

TEST(KeySyms, AModifierKeyChangesTheFlagsItStandsForAndNoOther) {
    struct Case {
        const char* what;
        uint16_t stateBefore;
        CGKeyCode key;
        bool down;
        CGEventFlags after;
    };
    const Case cases[] = {
        {"command pressed alone", 0, 55, true, kCGEventFlagMaskCommand},
        {"right command pressed with shift held", kShiftMask, 54, true, kCGEventFlagMaskCommand | kCGEventFlagMaskShift},
        {"option released, control still held", kMod1Mask | kControlMask, 58, false, kCGEventFlagMaskControl},
        {"right control released", kControlMask, 62, false, 0},
        {"shift pressed", 0, 60, true, kCGEventFlagMaskShift},
        // X reports the state before the event: a letter leaves it as it was.
        {"a letter with command held", kMod4Mask, 0, true, kCGEventFlagMaskCommand},
        {"a letter released", kMod4Mask, 0, false, kCGEventFlagMaskCommand},
        // Caps lock toggles; the state tells the outcome with the next event.
        {"caps lock pressed", 0, 57, true, 0},
        {"caps lock pressed while locked", kLockMask, 57, true, kCGEventFlagMaskAlphaShift},
    };
    // A press adds the key's flag to the earlier state and a release takes it away: Mod1 and
    // Control held, then option (58) released, leaves control alone. Caps lock is the exception
    // and keeps the earlier state.
    for (const Case& c : cases) EXPECT_EQ(flagsAfterKey(c.stateBefore, c.key, c.down), c.after) << c.what;
    // Zero here means that the key is no modifier.
    EXPECT_EQ(modifierFlagOfKey(0), CGEventFlags(0));
    EXPECT_EQ(modifierFlagOfKey(53), CGEventFlags(0));  // escape
}

}  // namespace
}  // namespace vorn::x11
