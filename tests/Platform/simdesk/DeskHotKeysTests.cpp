// The simulated desk's hot keys on their own: which registrations the desk refuses and with what
// status, which key events a chord consumes, and which handler hears a fired chord.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/DeskHotKeys.h"

namespace vorn {
namespace {

// The chord in Carbon's modifier bits, as registrations take it. Key events carry the other form,
// hyperFlags below, and the two must name the same modifiers.
constexpr uint32_t hyper = controlKey | optionKey | cmdKey;

// What one handler heard, and what it answers. Handlers get a bare pointer to it, so it has to
// live until the last press queued for them has been drained.
struct Heard {
    std::vector<std::pair<int, uint32_t>> calls;  // (handler, hot key id)
    OSStatus answer = noErr;
    int name = 0;
};

OSStatus record(EventHandlerCallRef, EventRef event, void* user) {
    auto heard = static_cast<Heard*>(user);
    heard->calls.push_back({heard->name, event->hotKeyID.id});
    return heard->answer;
}

// The flags are set outright, so the event carries exactly those given. A repeat is what a held
// key sends: another press, marked as autorepeat.
CGEventRef keyEvent(CGKeyCode key, bool down, CGEventFlags flags, bool repeat = false) {
    auto e = CGEventCreateKeyboardEvent(key, down);
    e->flags = flags;
    if (repeat) CGEventSetIntegerValueField(e, kCGKeyboardEventAutorepeat, 1);
    return e;
}

constexpr CGEventFlags hyperFlags = kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand;

class DeskHotKeysTest : public ::testing::Test {
protected:
    // Members are built in this order because the loop needs the clock and the hot keys need the
    // loop. The hot keys are held by a shared pointer so that a test can let them go while the
    // loop lives on.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<DeskHotKeys> keys = std::make_shared<DeskHotKeys>(loop);
};

TEST_F(DeskHotKeysTest, RegistrationAnswersTheStatusOfTheChord) {
    uintptr_t ref = 0;
    ASSERT_EQ(keys->registerHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 1}, &ref), noErr);
    keys->holdForeign(kVK::Space, cmdKey);
    keys->fail(kVK::ANSI_J, hyper, -9879);
    keys->fail(kVK::ANSI_K, hyper, -50);
    // Setting noErr lifts the failure set on the line before, so the last case below registers
    // normally.
    keys->fail(kVK::ANSI_K, hyper, noErr);  // taken back
    struct Case {
        CGKeyCode key;
        uint32_t modifiers;
        OSStatus status;
    };
    // The cases share one table, and those that succeed stay registered. A case added later with
    // the same chord would be refused as existing.
    for (auto c : std::vector<Case>{{kVK::ANSI_T, hyper, eventHotKeyExistsErr},  // registered already
                                    {kVK::ANSI_T, hyper | shiftKey, noErr},     // another chord of the key
                                    {kVK::Space, cmdKey, eventHotKeyExistsErr},  // another program's
                                    {kVK::ANSI_J, hyper, -9879},
                                    {kVK::ANSI_K, hyper, noErr}}) {
        uintptr_t made = 0;
        EXPECT_EQ(keys->registerHotKey(c.key, c.modifiers, {fourCharCode("VORN"), 2}, &made), c.status)
            << c.key << " " << c.modifiers;
        // A refused registration leaves the reference at 0; a successful one gives a nonzero
        // reference.
        EXPECT_EQ(made != 0, c.status == noErr);
    }
    // A reference works once. Giving it up frees the chord, which can then be registered again.
    EXPECT_TRUE(keys->unregisterHotKey(ref));
    EXPECT_FALSE(keys->unregisterHotKey(ref));
    uintptr_t again = 0;
    EXPECT_EQ(keys->registerHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 3}, &again), noErr);
}

TEST_F(DeskHotKeysTest, APressFiresOnceAndItsReleaseAndRepeatsAreConsumed) {
    Heard heard;
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    keys->installHandler(&record, {pressed}, &heard);
    ASSERT_EQ(keys->registerHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 7}, nullptr), noErr);
    struct Case {
        const char* what;
        CGEventRef event;
        bool consumed;
    };
    // The order counts: the repeat and the release follow a press of the same chord. Caps lock
    // does not change a chord but Shift does. The release is consumed although the handler asked
    // for presses only.
    for (auto& c : std::vector<Case>{
             {"press", keyEvent(kVK::ANSI_T, true, hyperFlags), true},
             {"press with caps lock", keyEvent(kVK::ANSI_T, true, hyperFlags | kCGEventFlagMaskAlphaShift), true},
             {"repeat", keyEvent(kVK::ANSI_T, true, hyperFlags, true), true},
             {"release", keyEvent(kVK::ANSI_T, false, hyperFlags), true},
             {"press with shift too", keyEvent(kVK::ANSI_T, true, hyperFlags | kCGEventFlagMaskShift), false},
             {"another key", keyEvent(kVK::ANSI_Y, true, hyperFlags), false},
             {"a click", CGEventCreateMouseEvent(kCGEventLeftMouseDown, {1, 1}, kCGMouseButtonLeft), false}})
        EXPECT_EQ(keys->fire(c.event), c.consumed) << c.what;
    // fire tells at once whether the event was consumed, while handlers run later from the loop.
    // The two calls belong to the plain press and the one with caps lock; the repeat made none.
    loop.drain();
    EXPECT_EQ(heard.calls, (std::vector<std::pair<int, uint32_t>>{{0, 7}, {0, 7}}));
}

TEST_F(DeskHotKeysTest, TheHandlerInstalledLastIsAskedFirstAndMayPassItOn) {
    Heard first, last;
    first.name = 1;
    last.name = 2;
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    EventTypeSpec released{kEventClassKeyboard, kEventHotKeyReleased};
    keys->installHandler(&record, {pressed}, &first);
    uintptr_t lastRef = keys->installHandler(&record, {pressed}, &last);
    Heard deaf;
    // Installed last of all, so it would be asked first if the kind of event were not compared.
    keys->installHandler(&record, {released}, &deaf);  // hears no presses
    ASSERT_EQ(keys->registerHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 1}, nullptr), noErr);

    keys->fire(keyEvent(kVK::ANSI_T, true, hyperFlags));
    loop.drain();
    // The later handler answered noErr, which ends the matter, so the earlier one is not asked.
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(last.calls.size(), 1u);

    // With this answer the later handler still hears the press, its second, and the search then
    // goes on to the earlier one.
    last.answer = eventNotHandledErr;
    keys->fire(keyEvent(kVK::ANSI_T, true, hyperFlags));
    loop.drain();
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(last.calls.size(), 2u);

    EXPECT_TRUE(keys->removeHandler(lastRef));
    EXPECT_FALSE(keys->removeHandler(lastRef));
    keys->fire(keyEvent(kVK::ANSI_T, true, hyperFlags));
    loop.drain();
    EXPECT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(last.calls.size(), 2u);
    EXPECT_TRUE(deaf.calls.empty());
}

TEST_F(DeskHotKeysTest, APressFiredAfterTheDeskWentRunsNoHandler) {
    Heard heard;
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    keys->installHandler(&record, {pressed}, &heard);
    ASSERT_EQ(keys->registerHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 1}, nullptr), noErr);
    EXPECT_TRUE(keys->fire(keyEvent(kVK::ANSI_T, true, hyperFlags)));
    // The press is consumed but its handler has not run yet; it waits on the loop. Once the hot
    // keys are gone, the waiting job must do nothing.
    keys.reset();
    loop.drain();
    EXPECT_TRUE(heard.calls.empty());
}

}  // namespace
}  // namespace vorn
