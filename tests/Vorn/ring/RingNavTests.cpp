/*
 * These tests drive the action ring through posted key, pointer and scroll events and through
 * direct calls to the navigation. A short tap of the lone key leaves the ring open for clicks,
 * while a longer press opens a held ring that fires the selected slice on release. The fixture
 * delivers each event fully before returning and supplies the configuration, the agents and the
 * recorded actions. Results are read from the ring's state, the recorded actions and the log.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Vorn/windows/MouseFocus.h"
#include "tests/Vorn/ring/RingFixture.h"

namespace vorn::test {
namespace {

using RingNavTest = RingFixture;

TEST_F(RingNavTest, LonePressesTapToClickModeAndHoldToAHeldRing) {
    nav().armZire();
    EXPECT_NE(logText().find("ring: hold right ⌥ / ⌃ fn armed"), std::string::npos);
    optionDown();
    // Shorter than the hold delay, so the release makes this a tap.
    advance(0.1);
    optionUp();
    ASSERT_TRUE(shown());
    EXPECT_FALSE(nav().held);
    EXPECT_EQ(nav().ringIndex, 0);
    EXPECT_TRUE(wm->mouseFocus->ringOpen);
    optionDown();
    advance(0.1);
    optionUp();
    EXPECT_EQ(nav().ringIndex, 1) << "a second tap shows the next ring";
    nav().close();
    EXPECT_FALSE(wm->mouseFocus->ringOpen);

    moveTo(500, 400);
    optionDown();
    moveTo(505, 405);  // inside the 26 pt dead zone: nothing is selected
    // The fixture's advance rounds up to whole steps of 1/120 s. This runs 21 steps, or 0.175 s,
    // and the next advance adds 3 more, so the ring must open between 0.175 and 0.2 s after the
    // key went down.
    advance(0.17);
    EXPECT_FALSE(shown());
    advance(0.02);
    ASSERT_TRUE(shown());
    EXPECT_TRUE(nav().held);
    EXPECT_EQ(nav().heldBy, Ring::ZireKey::rightOption);
    EXPECT_DOUBLE_EQ(nav().origin.x, 500) << "measured from the key-down point";
    optionUp();
    // The pointer is about 7 points from the origin, (5, 5) away, well short of the 26 needed to
    // select a slice.
    advance(0.05);
    EXPECT_FALSE(nav().held) << "released with nothing selected: click mode";
    EXPECT_TRUE(shown()) << logText();
    advance(10.1);
    EXPECT_FALSE(shown()) << "closed after 10 s without a selection change";
}

TEST_F(RingNavTest, AnythingElseBeforeTheHoldDelaySpoilsThePress) {
    nav().armZire();
    const std::pair<const char*, std::function<void()>> spoilers[] = {
        {"another modifier", [&] { flags(kVK::Shift, rightOption | kCGEventFlagMaskShift); }},
        {"a click", [&] { post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, CGPoint(300, 300), kCGMouseButtonLeft)); }},
        {"a scroll", [&] { post(CGEventCreateScrollWheelEvent(3, 0)); }},
        {"a key", [&] { key(kVK::ANSI_A); }},
    };
    for (auto& [what, spoil] : spoilers) {
        SCOPED_TRACE(what);
        optionDown();
        advance(0.05);
        spoil();
        // With the 0.05 s before it this passes the hold delay, so an unspoiled press would have
        // opened the ring by now.
        advance(0.2);
        EXPECT_FALSE(shown());
        optionUp();
        advance(0.05);
        EXPECT_FALSE(shown()) << "releasing does nothing";
        // All the releases are posted in each round, whichever spoiler ran, so no button or key
        // stays down for the next one.
        post(CGEventCreateMouseEvent(kCGEventLeftMouseUp, CGPoint(300, 300), kCGMouseButtonLeft));
        key(kVK::ANSI_A, false);
        flags(kVK::Shift, 0);
    }
}

TEST_F(RingNavTest, ALoneHeldRingClosesOnOtherInputButAHotKeyRingOnlyOnEscape) {
    nav().armZire();
    optionDown();
    advance(0.2);
    ASSERT_TRUE(shown());
    key(kVK::ANSI_A);
    EXPECT_FALSE(shown()) << "typing closes a ring held by the lone key";
    EXPECT_TRUE(performed.empty());
    // The option key is still down after the ring has closed, so both keys are released before the
    // next part begins.
    optionUp();
    key(kVK::ANSI_A, false);

    key(kVK::ANSI_Z);  // the ring hot key held down
    // Called directly, with the key already posted as down, to open a ring that counts as held by
    // its hot key.
    nav().press();
    ASSERT_TRUE(shown());
    post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, CGPoint(300, 300), kCGMouseButtonLeft));
    post(CGEventCreateScrollWheelEvent(3, 0));
    advance(0.05);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(nav().held);
    key(kVK::Escape);
    EXPECT_FALSE(shown());
    key(kVK::ANSI_Z, false);
}

TEST_F(RingNavTest, AHeldRingFiresTheSliceThePointerMovedTowards) {
    nav().armZire();
    moveTo(700, 450);
    optionDown();
    advance(0.2);
    ASSERT_TRUE(nav().held);
    // This is 80 points right of where the key went down, beyond the dead zone. Slots run
    // clockwise from north in steps of 45 degrees, so east is 90 / 45 = slot 2.
    moveTo(780, 450);
    advance(0.05);
    ASSERT_TRUE(nav().view->selected);
    EXPECT_EQ(*nav().view->selected, 2);
    optionUp();
    advance(0.05);
    EXPECT_FALSE(shown());
    EXPECT_EQ(performed, std::vector<Hotkeys::Action>{Hotkeys::Action::moveRight});
    EXPECT_NE(logText().find("ring: WINDOW → MOVE RIGHT"), std::string::npos);
}

TEST_F(RingNavTest, RefusedAndUnknownNamesAreDeadSlotsWarnedAboutOnce) {
    config.ringOrder = std::vector<std::string>{"mine"};
    // Eight slots, with slot 5 left empty. The first four names cannot run from a ring and become
    // dead slots.
    config.ringSlices["mine"] = {"quit", "ring", "leader", "warp", "move_up", "", "next_theme", "workspace_next"};
    auto first = nav().describe();
    // The second call is there for the warnings: each name must still appear in the log only once.
    nav().describe();
    ASSERT_EQ(first["rings"].size(), 1u);
    const auto& slices = first["rings"][0]["slices"];
    ASSERT_EQ(slices.size(), 7u) << "the empty slot is not described";
    EXPECT_EQ(slices[0]["label"], "QUIT ?");
    EXPECT_EQ(slices[0]["point"], "N");
    EXPECT_EQ(slices[0]["runs"], false);
    EXPECT_EQ(slices[3]["label"], "WARP ?");
    EXPECT_EQ(slices[4]["action"], "move_up");
    EXPECT_EQ(slices[4]["runs"], true);
    // The list skips the empty slot but directions do not close up: entry 5 is slot 6, and 6 × 45
    // = 270 degrees is west.
    EXPECT_EQ(slices[5]["point"], "W");
    EXPECT_GE(slices[5]["children"].size(), 4u) << "the looks, then the palettes";
    EXPECT_EQ(slices[6]["children"].size(), 9u) << "one child per workspace";
    EXPECT_EQ(slices[6]["children"][0]["current"], true);
    EXPECT_EQ(first["open"], false);
    EXPECT_EQ(first["zire"], nlohmann::json({"right_option", "ctrl_fn"}));
    std::string text = logText();
    for (const char* name : {"quit", "ring", "leader", "warp"}) {
        std::string warning = std::string("ring.mine: no action '") + name + "'";
        size_t at = text.find(warning);
        EXPECT_NE(at, std::string::npos) << name;
        // Searching again from one character past the first hit finds a second warning if there is
        // one.
        EXPECT_EQ(text.find(warning, at + 1), std::string::npos) << name << " warned once";
    }
}

TEST_F(RingNavTest, TheAgentsRingAndItsHub) {
    config.ringOrder = std::vector<std::string>{"agents"};
    // The ring is configured in lower case and opened in capitals, so the name is matched without
    // regard to case.
    ASSERT_TRUE(nav().open("AGENTS"));
    EXPECT_EQ(nav().view->hubLabel->string, "NO AGENTS");
    // Nine agents do not fit eight slots: seven are shown and the eighth slot stands for the other
    // two.
    for (int i = 0; i < 9; ++i) agents.push_back({200 + i, "P" + std::to_string(i), "working"});
    nav().step(1);  // one ring: nothing
    nav().close();
    ASSERT_TRUE(nav().open(std::nullopt));
    ASSERT_EQ(nav().current.size(), 8u);
    EXPECT_EQ(nav().current[7]->label, "+2 MORE · DERODADODE");
    EXPECT_EQ(nav().view->hubLabel->string, "ALL QUIET");
    nav().close();
    // The change is made while the ring is closed, and the next open picks it up.
    agents[3].state = "waiting";
    nav().open(std::nullopt);
    EXPECT_EQ(nav().view->hubLabel->string, "1 WAITING");
    // The view's centre is (220, 220) with y up, so this is 80 points north and outside the hub.
    nav().click(CGPoint(220, 220 + 80));  // the first agent, north
    advance(0.01);
    EXPECT_FALSE(shown());
    EXPECT_NE(logText().find("ring: AGENTS → P0 · WORKING"), std::string::npos);
}

TEST_F(RingNavTest, TraceRefusesWhileOpenAndReplaysAPath) {
    // The points are offsets from the centre with y up, so (0, 100) is 100 points north, in the
    // first slice.
    auto path = nav().trace(std::nullopt, {{0, 100}, {0, 130}, {0, 180}});
    ASSERT_TRUE(path) << path.error();
    ASSERT_EQ(path->size(), 3u);
    EXPECT_EQ((*path)[0]["inner"], "MOVE UP");
    EXPECT_EQ((*path)[0]["r"], 100);
    EXPECT_FALSE((*path)[2].contains("child")) << "move up has no children";
    // The name is checked even with an empty path.
    EXPECT_EQ(nav().trace("nope", {}).error(), "no ring 'nope'");
    nav().open(std::nullopt);
    EXPECT_EQ(nav().trace(std::nullopt, {{0, 100}}).error(), "the ring is open — close it first");
    EXPECT_EQ(nav().describe()["open"], true);
}

// A reload that leaves no ring while one is shown closes it, firing nothing.
TEST_F(RingNavTest, AReloadThatLeavesNoRingClosesTheShownRing) {
    nav().armZire();
    ASSERT_TRUE(nav().open(std::nullopt));
    // Points at a third ring, which the new order below no longer offers.
    nav().ringIndex = 2;
    config.ringOrder = std::vector<std::string>{"no-such-ring"};
    optionDown();
    advance(0.05);
    // With rings configured, this tap would have shown the next one; here it closes the ring
    // instead.
    optionUp();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(wm->mouseFocus->ringOpen);
    EXPECT_TRUE(performed.empty());
    nav().press();
    EXPECT_NE(logText().find("W ring: [ring] order names no ring"), std::string::npos);
    EXPECT_FALSE(nav().open(std::nullopt));
}

TEST_F(RingNavTest, ClicksInClickMode) {
    ASSERT_TRUE(nav().open("window"));
    nav().click(CGPoint(220, 220 + 45.9));
    EXPECT_FALSE(shown()) << "inside 46 pt is the hub";
    ASSERT_TRUE(nav().open("window"));
    // Exactly 46 already belongs to the slice, so the hub covers only distances below it.
    nav().click(CGPoint(220, 220 + 46));
    advance(0.01);
    EXPECT_FALSE(shown());
    EXPECT_EQ(performed, std::vector<Hotkeys::Action>{Hotkeys::Action::moveUp});
}

}  // namespace
}  // namespace vorn::test
