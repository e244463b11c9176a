/*
 * Holds the table of hot-key actions, with each one's names, default chord text and description,
 * and answers lookups in it. From an action, the raw value gives the row by arithmetic; from a
 * name or configuration key, the rows are searched in order. The list of actions is derived from
 * the same table at compile time, so the two cannot drift apart. The order of the rows therefore
 * matters twice: it has to match the raw values, and it is the order in which actions are listed.
 */
#include "VornCore/hotkeys/HotkeyAction.h"

#include <array>

namespace vorn::Hotkeys {

namespace {

// One action's constants. The chord is kept as text because what "hyper" means is known only once
// the configuration is read; parse turns it into a key and flags.
struct Row {
    Action action;
    std::string_view caseName;
    std::string_view configKey;
    std::string_view chord;
    std::string_view desc;
};

// A row's place has to agree with rowIndex: 47 general actions, then nine to go to a workspace and
// nine to move a window there. A row put in the middle without matching raw values would shift the
// texts of the rows after it. The case name and the configuration key are separate texts and can
// differ beyond their spelling, as with closePanel and "close_window". An action has one default
// chord, so a second chord for the same move takes a row of its own, as moveLeft2 does.
constexpr std::array<Row, 65> kRows{{
    {Action::toggleLayout, "toggleLayout", "toggle_layout", "hyper t", "toggle layout"},
    {Action::retile, "retile", "retile", "hyper r", "retile"},
    {Action::toggleGaps, "toggleGaps", "toggle_gaps", "hyper g", "cycle gaps (full / half / off)"},
    {Action::toggleChrome, "toggleChrome", "toggle_chrome", "hyper f", "toggle VORN chrome"},
    {Action::focusNext, "focusNext", "focus_next", "hyper j", "focus next"},
    {Action::focusPrev, "focusPrev", "focus_prev", "hyper k", "focus previous"},
    {Action::swapNext, "swapNext", "swap_next", "hyper shift j", "swap with next"},
    {Action::swapPrev, "swapPrev", "swap_prev", "hyper shift k", "swap with previous"},
    {Action::grow, "grow", "grow", "hyper =", "grow"},
    {Action::shrink, "shrink", "shrink", "hyper -", "shrink"},
    {Action::toggleSplit, "toggleSplit", "toggle_split", "hyper s", "toggle split"},
    {Action::toggleMouseFocus, "toggleMouseFocus", "toggle_mouse_focus", "hyper m", "focus follows mouse"},
    {Action::nextTheme, "nextTheme", "next_theme", "hyper ]", "next colour (in this look)"},
    {Action::toggleAlert, "toggleAlert", "toggle_alert", "hyper a", "red alert"},
    {Action::toggleExempt, "toggleExempt", "toggle_exempt", "hyper x", "float / tile this app"},
    {Action::summonFloats, "summonFloats", "summon_floats", "hyper shift f", "bring floating windows to front"},
    {Action::videoToggle, "videoToggle", "video_toggle", "hyper v", "VORN\u00B7TV on/off \u00B7 plays a copied YouTube link"},
    {Action::videoMute, "videoMute", "video_mute", "hyper shift v", "VORN\u00B7TV mute/unmute"},
    {Action::videoUp, "videoUp", "video_volume_up", "hyper shift =", "VORN\u00B7TV volume up"},
    {Action::videoDown, "videoDown", "video_volume_down", "hyper shift -", "VORN\u00B7TV volume down"},
    {Action::videoNext, "videoNext", "video_next", "hyper shift n", "VORN\u00B7TV next video"},
    {Action::toggleCentre, "toggleCentre", "toggle_centre", "hyper shift c", "move window into / out of the centre"},
    {Action::panel1, "panel1", "panel_1", "hyper p", "web panel 1 on/off"},
    {Action::panel2, "panel2", "panel_2", "hyper shift p", "web panel 2 on/off"},
    {Action::closePanel, "closePanel", "close_window", "hyper w", "close the focused window"},
    {Action::wsNext, "wsNext", "workspace_next", "hyper tab", "next occupied workspace"},
    {Action::wsPrev, "wsPrev", "workspace_prev", "hyper shift tab", "previous occupied workspace"},
    {Action::quit, "quit", "quit", "hyper q", "quit Vorn"},
    {Action::cycleWallpaper, "cycleWallpaper", "cycle_wallpaper", "hyper b", "next wallpaper"},
    {Action::quickSave, "quickSave", "profile_quick_save", "hyper shift s", "quick-save tile profile"},
    {Action::quickRecall, "quickRecall", "profile_quick_recall", "hyper shift r", "recall QUICK profile"},
    {Action::leader, "leader", "leader", "hyper space", "leader \u2014 then press a key"},
    {Action::cheatSheet, "cheatSheet", "cheat_sheet", "hyper h", "hotkey cheat sheet"},
    {Action::moveLeft, "moveLeft", "move_left", "hyper shift left", "move tile left"},
    {Action::moveRight, "moveRight", "move_right", "hyper shift right", "move tile right"},
    {Action::moveUp, "moveUp", "move_up", "hyper shift up", "move tile up"},
    {Action::moveDown, "moveDown", "move_down", "hyper shift down", "move tile down"},
    {Action::find, "find", "find", "hyper /", "find a window (all workspaces)"},
    {Action::bridge, "bridge", "bridge", "hyper c", "VORN\u00B7BRIDGE \u2014 the agent comm bus"},
    {Action::multiTerm, "multiTerm", "multi_term", "hyper shift m", "DERODADODE \u2014 every agent, tabbed"},
    {Action::layoutPicker, "layoutPicker", "layout_picker", "hyper l", "layout picker \u2014 DWINDLE / MASTER\u00B7C and tile shapes"},
    {Action::messages, "messages", "messages", "hyper i", "MESSAGES \u2014 texts (needs a [messages] provider)"},
    {Action::moveLeft2, "moveLeft2", "move_left_2", "hyper left", "move tile left (also)"},
    {Action::moveRight2, "moveRight2", "move_right_2", "hyper right", "move tile right (also)"},
    {Action::moveUp2, "moveUp2", "move_up_2", "hyper up", "move tile up (also)"},
    {Action::moveDown2, "moveDown2", "move_down_2", "hyper down", "move tile down (also)"},
    {Action::ring, "ring", "ring", "hyper z", "the ring \u2014 hold, flick toward an action, let go (tap again: next ring); right \u2325 alone or \u2303fn does the same"},
    {Action::ws1, "ws1", "workspace_1", "hyper 1", "go to workspace 1"},
    {Action::ws2, "ws2", "workspace_2", "hyper 2", "go to workspace 2"},
    {Action::ws3, "ws3", "workspace_3", "hyper 3", "go to workspace 3"},
    {Action::ws4, "ws4", "workspace_4", "hyper 4", "go to workspace 4"},
    {Action::ws5, "ws5", "workspace_5", "hyper 5", "go to workspace 5"},
    {Action::ws6, "ws6", "workspace_6", "hyper 6", "go to workspace 6"},
    {Action::ws7, "ws7", "workspace_7", "hyper 7", "go to workspace 7"},
    {Action::ws8, "ws8", "workspace_8", "hyper 8", "go to workspace 8"},
    {Action::ws9, "ws9", "workspace_9", "hyper 9", "go to workspace 9"},
    {Action::mv1, "mv1", "move_workspace_1", "hyper shift 1", "move window to workspace 1"},
    {Action::mv2, "mv2", "move_workspace_2", "hyper shift 2", "move window to workspace 2"},
    {Action::mv3, "mv3", "move_workspace_3", "hyper shift 3", "move window to workspace 3"},
    {Action::mv4, "mv4", "move_workspace_4", "hyper shift 4", "move window to workspace 4"},
    {Action::mv5, "mv5", "move_workspace_5", "hyper shift 5", "move window to workspace 5"},
    {Action::mv6, "mv6", "move_workspace_6", "hyper shift 6", "move window to workspace 6"},
    {Action::mv7, "mv7", "move_workspace_7", "hyper shift 7", "move window to workspace 7"},
    {Action::mv8, "mv8", "move_workspace_8", "hyper shift 8", "move window to workspace 8"},
    {Action::mv9, "mv9", "move_workspace_9", "hyper shift 9", "move window to workspace 9"},
}};

// The size is part of the type, so a new row means changing each 65. Too many rows do not compile,
// but too few do, leaving empty rows at the end.
constexpr std::array<Action, 65> actionsOf(const std::array<Row, 65>& rows) {
    std::array<Action, 65> out{};
    for (std::size_t i = 0; i < rows.size(); ++i) out[i] = rows[i].action;
    return out;
}

constexpr std::array<Action, 65> kActions = actionsOf(kRows);

// Raw values run 1…47, 101…109 and 111…119; the table is in that order, so a raw value finds its row
// by arithmetic.
std::optional<std::size_t> rowIndex(std::uint32_t raw) {
    // The offsets are the counts of rows before each group: raw 47 gives index 46, raw 103 gives
    // 47 + 2 = 49, the row of ws3, and raw 119 gives 56 + 8 = 64, the last row.
    if (raw >= 1 && raw <= 47) return raw - 1;
    if (raw >= 101 && raw <= 109) return 47 + (raw - 101);
    if (raw >= 111 && raw <= 119) return 56 + (raw - 111);
    // Values in the gaps, such as 0, 48 or 110, have no row.
    return std::nullopt;
}

// The index is used without a check, so the action has to be one of the table's. A
// value-initialised Action{} has raw value 0 and must not be passed here.
const Row& rowOf(Action a) { return kRows[*rowIndex(rawValue(a))]; }

}  // namespace

// The argument's value is not used; its type alone selects this overload. The span views a
// constant with static storage, so it stays valid after the call.
std::span<const Action> rawCases(Action) { return kActions; }

// The views returned here and by the three functions below point into string literals, so callers
// may keep them without copying.
std::string_view caseName(Action a) { return rowOf(a).caseName; }
std::string_view configKey(Action a) { return rowOf(a).configKey; }
std::string_view desc(Action a) { return rowOf(a).desc; }
std::string_view defaultChord(Action a) { return rowOf(a).chord; }

// Matches the case name exactly, letter case included: "wsNext" is found, while its configuration
// key "workspace_next" is not and belongs to actionForConfigKey.
std::optional<Action> actionNamed(std::string_view name) {
    for (const Row& row : kRows) {
        if (row.caseName == name) return row.action;
    }
    return std::nullopt;
}

// The key "hyper" gives none, since it sets the modifiers and is no action; planBindings handles
// it apart for the same reason.
std::optional<Action> actionForConfigKey(std::string_view key) {
    for (const Row& row : kRows) {
        if (row.configKey == key) return row.action;
    }
    return std::nullopt;
}

}  // namespace vorn::Hotkeys
