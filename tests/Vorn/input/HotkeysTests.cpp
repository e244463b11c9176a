/*
 * Checks how a hotkey registry turns a table of bindings into registered chords, which action a
 * pressed chord fires, and what is left when a registry goes away. Bindings go in through apply,
 * and the results are read from the chord table, the log and the system's own refusal of a chord
 * that is already taken. Key presses go through the simulated desk and reach the handler, which
 * notes the actions in order. A registry holds its chords for as long as it lives, so the scopes
 * in these tests matter.
 */
#include "Vorn/input/Hotkeys.h"

#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

using Hotkeys::Action;

struct HotkeysTest : DeskHome {
    std::vector<Action> fired;

    bool until(const std::function<bool()>& condition) {
        // The drain is handed along so that work queued on the loop can run while the condition is
        // awaited.
        return eventually(condition, 10.0, [&] { loop.drain(); });
    }
    // Holds the modifiers, presses and releases the key, lets go of the modifiers.
    void press(CGKeyCode key, CGEventFlags flags) {
        // The key events below get no flags of their own; the held modifiers come from this event
        // and end with the last one, which sets none.
        auto mods = CGEventCreate(kCGEventFlagsChanged);
        mods->flags = flags;
        desk->post(mods);
        desk->post(CGEventCreateKeyboardEvent(key, true));
        desk->post(CGEventCreateKeyboardEvent(key, false));
        desk->post(CGEventCreate(kCGEventFlagsChanged));
        desk->waitEventsRouted();
        loop.drain();
    }
    // The same three modifiers are 0x1900 in the mask that RegisterEventHotKey takes; 0x1800 is
    // control and option without command.
    static constexpr CGEventFlags kHyper = kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand;
    // Whether the system still holds a chord for someone: a fresh registration of it is refused.
    bool held(uint32_t key, uint32_t mods) {
        // A successful trial registration is undone at once, or the check itself would keep the
        // chord. Errors other than "exists" count as not held.
        EventHotKeyRef ref = nullptr;
        OSStatus status = RegisterEventHotKey(key, mods, {fourCharCode("TEST"), 1}, GetApplicationEventTarget(), 0, &ref);
        if (status == noErr) UnregisterEventHotKey(ref);
        return status == eventHotKeyExistsErr;
    }
    // The log lines written since `from` (an offset into the log text).
    std::vector<std::string> linesSince(size_t from) {
        std::vector<std::string> out;
        // The offset must not lie beyond the end of the log, or substr throws.
        std::string text = logText().substr(from);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            // "HH:mm:ss.SSS I message"
            if (line.size() > 15) out.push_back(line.substr(13));
            at = end + 1;
        }
        return out;
    }
};

TEST_F(HotkeysTest, ApplyingBindingsRegistersChordsAndLogsWhatItSkipped) {
    struct Case {
        const char* name;
        std::vector<std::map<std::string, std::string>> applied;  // one apply per table, in order
        std::vector<std::string> lines;                           // of the last apply
        std::map<Action, std::string> chords;                     // displays of some registered actions
        std::vector<Action> missing;                              // actions without a chord
        // Runs before the registry is built, because construction already registers the default
        // chords.
        std::function<void(Desk&)> setUp;
    };
    // Usable as a prefix for unshifted chords only: shift is displayed between option and command,
    // so shifted chords are spelled out in the table.
    const std::string hyper = "\u2303\u2325\u2318";
    // The totals follow from the 65 defaults: 25 conflicts leave 40, and one conflict or refusal
    // leaves 64. In both cases where focus_prev and focus_next collide, focus_prev loses,
    // whichever of the two was configured, so a configured chord does not win over a default.
    const std::vector<Case> cases = {
        {"none", {{}}, {"I hotkeys: 65 bindings registered (hyper = \u2303\u2325\u2318)"},
         {{Action::toggleLayout, hyper + "T"}, {Action::mv9, "\u2303\u2325\u21E7\u23189"}}, {}, nullptr},
        // Every "hyper shift" default now equals a "hyper" one: 25 later actions lose theirs.
        {"hyper ctrl shift", {{{"hyper", "ctrl shift"}}},
         {"W bindings: swap_next and focus_next both want \u2303\u21E7J \u2014 swap_next skipped",
          "W bindings: bridge and toggle_centre both want \u2303\u21E7C \u2014 bridge skipped",
          "I hotkeys: 40 bindings registered (hyper = \u2303\u21E7)"},
         {{Action::toggleLayout, "\u2303\u21E7T"}, {Action::focusNext, "\u2303\u21E7J"}}, {Action::swapNext}, nullptr},
        {"hyper removed again", {{{"hyper", "ctrl shift"}}, {}},
         {"I hotkeys: 65 bindings registered (hyper = \u2303\u2325\u2318)"}, {{Action::toggleLayout, hyper + "T"}}, {}, nullptr},
        {"invalid hyper keeps the previous set", {{{"hyper", "ctrl shift"}}, {{"hyper", "ctrl meta"}}},
         {"W bindings.hyper 'ctrl meta' \u2014 use e.g. \"ctrl alt cmd\" or \"ctrl alt shift cmd\"",
          "I hotkeys: 40 bindings registered (hyper = \u2303\u21E7)"},
         {{Action::retile, "\u2303\u21E7R"}}, {}, nullptr},
        {"focus_next takes focus_prev's chord", {{{"focus_next", "hyper k"}}},
         {"W bindings: focus_prev and focus_next both want " + hyper + "K \u2014 focus_prev skipped",
          "I hotkeys: 64 bindings registered (hyper = \u2303\u2325\u2318)"},
         {{Action::focusNext, hyper + "K"}}, {Action::focusPrev}, nullptr},
        {"focus_prev wants focus_next's chord", {{{"focus_prev", "hyper j"}}},
         {"W bindings: focus_prev and focus_next both want " + hyper + "J \u2014 focus_prev skipped",
          "I hotkeys: 64 bindings registered (hyper = \u2303\u2325\u2318)"},
         {{Action::focusNext, hyper + "J"}}, {Action::focusPrev}, nullptr},
        {"unknown key only warns", {{{"focus_nxt", "hyper y"}, {"retile", "hyper y"}}},
         {"W bindings.focus_nxt = \"hyper y\" \u2014 no such action (see the cheat sheet, hyper h)",
          "I hotkeys: 65 bindings registered (hyper = \u2303\u2325\u2318)"},
         {{Action::retile, hyper + "Y"}}, {}, nullptr},
        {"unparseable texts keep the default",
         {{{"toggle_layout", "hyper-t"}, {"grow", ""}, {"shrink", "hyper shift"}}},
         {"W bindings.toggle_layout = \"hyper-t\" unparseable \u2014 keeping the default",
          "W bindings.grow = \"\" unparseable \u2014 keeping the default",
          "W bindings.shrink = \"hyper shift\" unparseable \u2014 keeping the default",
          "I hotkeys: 65 bindings registered (hyper = \u2303\u2325\u2318)"},
         {{Action::toggleLayout, hyper + "T"}, {Action::grow, hyper + "="}, {Action::shrink, hyper + "-"}}, {}, nullptr},
        {"refused registration", {{}},
         {"W hotkey retile (" + hyper + "R) failed: -9879",
          "I hotkeys: 64 bindings registered (hyper = \u2303\u2325\u2318)"},
         {}, {Action::retile}, [](Desk& d) { d.failHotKey(kVK::ANSI_R, 0x1900, -9879); }},
        {"four-key hyper folds swap_next onto focus_next", {{{"hyper", "ctrl alt cmd shift"}}},
         {"W bindings: swap_next and focus_next both want \u2303\u2325\u21E7\u2318J \u2014 swap_next skipped",
          "W bindings: swap_prev and focus_prev both want \u2303\u2325\u21E7\u2318K \u2014 swap_prev skipped",
          "I hotkeys: 40 bindings registered (hyper = \u2303\u2325\u21E7\u2318)"},
         {{Action::focusNext, "\u2303\u2325\u21E7\u2318J"}}, {Action::swapNext, Action::swapPrev}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUp) c.setUp(*desk);
        Hotkeys::Registry registry([](Action) {});
        size_t from = 0;
        for (const auto& table : c.applied) {
            // Taken anew before each apply, so that in the end only the lines of the last one are
            // compared, without those from construction.
            from = logText().size();
            registry.apply(table);
        }
        auto lines = linesSince(from);
        // The expected lines appear in order (the four-key case also skips some shifted chords).
        size_t at = 0;
        // Moves on only when the next expected line turns up, so extra lines are passed over but a
        // wrong order fails. The "ctrl shift" case names just two of its skipped actions this way.
        for (const auto& line : lines)
            if (at < c.lines.size() && line == c.lines[at]) ++at;
        EXPECT_EQ(at, c.lines.size()) << testing::PrintToString(lines);
        for (const auto& [action, display] : c.chords) {
            ASSERT_TRUE(registry.chords().count(action)) << Hotkeys::caseName(action);
            EXPECT_EQ(registry.chords().at(action).display, display);
        }
        for (Action action : c.missing) EXPECT_FALSE(registry.chords().count(action)) << Hotkeys::caseName(action);
        // Lifts the refusal again, so that the next case can register retile.
        desk->failHotKey(kVK::ANSI_R, 0x1900, noErr);
    }
}

TEST_F(HotkeysTest, AFiredChordReachesTheHandlerAndForeignIdentifiersDoNot) {
    // No apply follows: the default chords are live from construction, and the two presses near
    // the end rely on that.
    Hotkeys::Registry registry([this](Action a) { fired.push_back(a); });
    // A chord of another signature, and one with an identifier no action has, both in this process.
    EventHotKeyRef foreign = nullptr, unknown = nullptr;
    ASSERT_EQ(RegisterEventHotKey(kVK::ANSI_Y, 0x1900, {fourCharCode("OTHR"), 1}, GetApplicationEventTarget(), 0, &foreign), noErr);
    ASSERT_EQ(RegisterEventHotKey(kVK::ANSI_U, 0x1900, {fourCharCode("VORN"), 77}, GetApplicationEventTarget(), 0, &unknown), noErr);
    // The two foreign chords are pressed first, so a wrongly delivered one would show up ahead of
    // ws2 in the list.
    press(kVK::ANSI_Y, kHyper);
    press(kVK::ANSI_U, kHyper);
    press(kVK::ANSI_2, kHyper);
    press(kVK::ANSI_J, kHyper | kCGEventFlagMaskShift);
    ASSERT_TRUE(until([&] { return fired.size() == 2; }));
    // One more drain lets a surplus action arrive before the exact comparison.
    loop.drain();
    EXPECT_EQ(fired, (std::vector<Action>{Action::ws2, Action::swapNext}));
    UnregisterEventHotKey(foreign);
    UnregisterEventHotKey(unknown);
}

TEST_F(HotkeysTest, RebindingMovesTheChordAndAGoneRegistryLetsEveryChordGo) {
    {
        Hotkeys::Registry registry([this](Action a) { fired.push_back(a); });
        EXPECT_EQ(Hotkeys::shared(), &registry);
        registry.apply({{"workspace_2", "ctrl alt 2"}});
        EXPECT_FALSE(held(kVK::ANSI_2, 0x1900)) << "the old chord is free again";
        EXPECT_TRUE(held(kVK::ANSI_2, 0x1800));
        // The old chord is pressed first and must fire nothing; if it still did, the list would
        // hold two actions instead of one.
        press(kVK::ANSI_2, kHyper);
        press(kVK::ANSI_2, kCGEventFlagMaskControl | kCGEventFlagMaskAlternate);
        ASSERT_TRUE(until([&] { return fired.size() == 1; }));
        EXPECT_EQ(fired, std::vector<Action>{Action::ws2});
    }
    EXPECT_EQ(Hotkeys::shared(), nullptr);
    EXPECT_FALSE(held(kVK::ANSI_2, 0x1800));
    // The toggle layout chord was never rebound, so this shows that the defaults are released
    // along with the changed chord.
    EXPECT_FALSE(held(kVK::ANSI_T, 0x1900));
    press(kVK::ANSI_2, kCGEventFlagMaskControl | kCGEventFlagMaskAlternate);
    loop.drain();
    EXPECT_EQ(fired.size(), 1u) << "nothing reaches a registry that is gone";
}

TEST_F(HotkeysTest, SharedIsTheNewestLiveRegistryAndLabelsFollowIt) {
    // With no registry alive, the label falls back to the default chord and the default hyper.
    EXPECT_EQ(Hotkeys::displayLabel(Action::toggleLayout), "\u2303\u2325\u2318T  toggle layout");
    auto first = std::make_unique<Hotkeys::Registry>([](Action) {});
    // With this hyper, the default "hyper shift" J of swapNext collapses into control shift J,
    // which focusNext already has. So swapNext has no chord, yet its label still shows one.
    first->apply({{"hyper", "ctrl shift"}, {"retile", "hyper y"}});
    EXPECT_EQ(Hotkeys::displayLabel(Action::retile), "\u2303\u21E7Y  retile");
    EXPECT_EQ(Hotkeys::displayLabel(Action::swapNext), "\u2303\u21E7J  swap with next")
        << "lost in a conflict: the default chord read with the registry's hyper set";
    {
        Hotkeys::Registry second([](Action) {});
        EXPECT_EQ(Hotkeys::shared(), &second);
    }
    EXPECT_EQ(Hotkeys::shared(), nullptr) << "the newest went; the older one is not shared again";
    // The older registry goes last, and its end must leave the shared pointer null.
    first.reset();
    EXPECT_EQ(Hotkeys::shared(), nullptr);
}

}  // namespace
}  // namespace vorn::test
