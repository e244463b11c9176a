#pragma once
// The desk's action vocabulary: every action a hot key, the leader key, the action ring, the status
// menu or the control socket can run. The enumerator values are the raw values, which double as the
// hot-key identifiers and the tags of the status menu's items.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "VornCore/text/RawValue.h"

namespace vorn::Hotkeys {

enum class Action : std::uint32_t {
    toggleLayout = 1,
    retile = 2,
    toggleGaps = 3,
    toggleChrome = 4,
    focusNext = 5,
    focusPrev = 6,
    swapNext = 7,
    swapPrev = 8,
    grow = 9,
    shrink = 10,
    toggleSplit = 11,
    toggleMouseFocus = 12,
    nextTheme = 13,
    toggleAlert = 14,
    toggleExempt = 15,
    summonFloats = 16,
    videoToggle = 17,
    videoMute = 18,
    videoUp = 19,
    videoDown = 20,
    videoNext = 21,
    toggleCentre = 22,
    panel1 = 23,
    panel2 = 24,
    closePanel = 25,
    wsNext = 26,
    wsPrev = 27,
    quit = 28,
    cycleWallpaper = 29,
    quickSave = 30,
    quickRecall = 31,
    leader = 32,
    cheatSheet = 33,
    moveLeft = 34,
    moveRight = 35,
    moveUp = 36,
    moveDown = 37,
    find = 38,
    bridge = 39,
    multiTerm = 40,
    layoutPicker = 41,
    messages = 42,
    moveLeft2 = 43,
    moveRight2 = 44,
    moveUp2 = 45,
    moveDown2 = 46,
    ring = 47,
    ws1 = 101,
    ws2 = 102,
    ws3 = 103,
    ws4 = 104,
    ws5 = 105,
    ws6 = 106,
    ws7 = 107,
    ws8 = 108,
    ws9 = 109,
    mv1 = 111,
    mv2 = 112,
    mv3 = 113,
    mv4 = 114,
    mv5 = 115,
    mv6 = 116,
    mv7 = 117,
    mv8 = 118,
    mv9 = 119,
};

// All 65 actions in table order: the order of registration, of the cheat sheet and of the menus. Each
// enumerator value is the action's raw value, so `fromRaw<Action>` finds none for 48…100, 110 and
// everything outside 1…119.
std::span<const Action> rawCases(Action);

// The action's verb in log lines and in the control socket's `do` command ("toggleLayout", "ws3").
std::string_view caseName(Action a);
// The action's key in the configuration's [bindings] table ("toggle_layout", "workspace_3").
std::string_view configKey(Action a);
// The one-line description shown by menus, the cheat sheet, the leader overlay and the ring.
std::string_view desc(Action a);
// The chord bound when the configuration binds none ("hyper t", "hyper shift 3").
std::string_view defaultChord(Action a);

// Exact look-ups by case name and by configuration key.
std::optional<Action> actionNamed(std::string_view caseName);
std::optional<Action> actionForConfigKey(std::string_view configKey);

}  // namespace vorn::Hotkeys
