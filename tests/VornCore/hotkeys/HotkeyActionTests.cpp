/*
 * Checks the action table that ties a numeric value, a case name, a config key, a default chord
 * and a description to each action. The numbering has gaps, so lookups from raw values must be
 * able to fail. Sample rows are followed in both directions, and the last test shows that names,
 * keys and chord texts don't repeat across the table.
 */
#include "VornCore/hotkeys/HotkeyAction.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vorn::Hotkeys;
using vorn::allCases;
using vorn::fromRaw;
using vorn::rawValue;

TEST(HotkeyAction, SixtyFiveActionsWithTheirRawValuesInTableOrder) {
    const auto all = allCases<Action>();
    ASSERT_EQ(all.size(), 65u);
    // Raw values run in three blocks: indexes 0 to 46 give 1 to 47, 47 to 55 give 101 to 109, and
    // 56 to 64 give 111 to 119. An action inserted in the middle of a block would shift the ones
    // after it.
    std::uint32_t expected = 1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i == 47) expected = 101;
        if (i == 56) expected = 111;
        EXPECT_EQ(rawValue(all[i]), expected) << caseName(all[i]);
        EXPECT_EQ(fromRaw<Action>(expected), all[i]);
        ++expected;
    }
    EXPECT_EQ(all.front(), Action::toggleLayout);
    EXPECT_EQ(all[46], Action::ring);
    EXPECT_EQ(all.back(), Action::mv9);
}

TEST(HotkeyAction, RawValuesOutsideTheTableNameNoAction) {
    // These sit around the blocks: 48 follows the first, 100 precedes the second, 110 lies between
    // the second and third, and 120 follows the last.
    for (std::uint32_t raw : {0u, 48u, 77u, 100u, 110u, 120u, 4294967295u}) {
        EXPECT_FALSE(fromRaw<Action>(raw).has_value()) << raw;
    }
}

TEST(HotkeyAction, NamesKeysDescriptionsAndChordsOfSampleRows) {
    struct Case {
        Action action;
        const char* caseName;
        const char* configKey;
        const char* chord;
        const char* desc;
    };
    const Case cases[] = {
        {Action::toggleLayout, "toggleLayout", "toggle_layout", "hyper t", "toggle layout"},
        {Action::grow, "grow", "grow", "hyper =", "grow"},
        {Action::videoUp, "videoUp", "video_volume_up", "hyper shift =", "VORN\u00B7TV volume up"},
        {Action::closePanel, "closePanel", "close_window", "hyper w", "close the focused window"},
        {Action::wsPrev, "wsPrev", "workspace_prev", "hyper shift tab", "previous occupied workspace"},
        {Action::leader, "leader", "leader", "hyper space", "leader \u2014 then press a key"},
        {Action::layoutPicker, "layoutPicker", "layout_picker", "hyper l",
         "layout picker \u2014 DWINDLE / MASTER\u00B7C and tile shapes"},
        {Action::moveDown2, "moveDown2", "move_down_2", "hyper down", "move tile down (also)"},
        {Action::ring, "ring", "ring", "hyper z",
         "the ring \u2014 hold, flick toward an action, let go (tap again: next ring); right \u2325 alone or "
         "\u2303fn does the same"},
        {Action::ws3, "ws3", "workspace_3", "hyper 3", "go to workspace 3"},
        {Action::mv9, "mv9", "move_workspace_9", "hyper shift 9", "move window to workspace 9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caseName(c.action), c.caseName);
        EXPECT_EQ(configKey(c.action), c.configKey);
        EXPECT_EQ(defaultChord(c.action), c.chord);
        EXPECT_EQ(desc(c.action), c.desc);
        EXPECT_EQ(actionNamed(c.caseName), c.action);
        EXPECT_EQ(actionForConfigKey(c.configKey), c.action);
    }
    // Case names and config keys are separate sets of names, so neither lookup accepts the other's
    // spelling.
    EXPECT_FALSE(actionNamed("toggle_layout").has_value());
    EXPECT_FALSE(actionForConfigKey("toggleLayout").has_value());
}

TEST(HotkeyAction, NamesKeysAndDefaultChordsAreDistinct) {
    // Sets drop duplicates, so a size of 65 proves there were none. Chords are compared as text
    // here, not as parsed keys.
    std::set<std::string> names, keys, chords;
    for (Action a : allCases<Action>()) {
        names.emplace(caseName(a));
        keys.emplace(configKey(a));
        chords.emplace(defaultChord(a));
        EXPECT_FALSE(desc(a).empty());
    }
    EXPECT_EQ(names.size(), 65u);
    EXPECT_EQ(keys.size(), 65u);
    EXPECT_EQ(chords.size(), 65u);
}
