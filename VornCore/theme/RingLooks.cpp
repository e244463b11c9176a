/*
 * Translates configured names, live agents, looks, palettes and workspaces into plain records for
 * the ring. A name goes through actionNamed, and the matched action's configuration key then
 * selects the label and symbol from a fixed table, with the action's description as fallback.
 * Agents become slices that carry a process id instead of an action, except for the overflow
 * slice, and agentsSummary later tells them apart by that id. The theme and workspace functions
 * build children that record the choice made, so nothing is executed here.
 */
#include "VornCore/theme/RingLooks.h"

#include <array>
#include <utility>

#include "VornCore/text/UnicodeText.h"

namespace vorn::RingLooks {

namespace {

// Both views refer to string literals, so a Look copied out of the table never dangles.
struct LookEntry {
    std::string_view key;
    Look look;
};
// The size is written out and has to follow the entries: too small does not compile, too large
// adds entries with an empty key. Keys are matched exactly, and each should occur once because the
// first match wins.
constexpr std::array<LookEntry, 34> kLooks{{
    {"move_up", {"MOVE UP", "arrow.up"}},
    {"move_down", {"MOVE DOWN", "arrow.down"}},
    {"move_left", {"MOVE LEFT", "arrow.left"}},
    {"move_right", {"MOVE RIGHT", "arrow.right"}},
    {"move_up_2", {"MOVE UP", "arrow.up"}},
    {"move_down_2", {"MOVE DOWN", "arrow.down"}},
    {"move_left_2", {"MOVE LEFT", "arrow.left"}},
    {"move_right_2", {"MOVE RIGHT", "arrow.right"}},
    {"toggle_centre", {"CENTRE", "rectangle.center.inset.filled"}},
    {"toggle_exempt", {"FLOAT / TILE", "rectangle.on.rectangle"}},
    {"find", {"FIND", "magnifyingglass"}},
    {"layout_picker", {"LAYOUT", "square.grid.2x2"}},
    {"toggle_layout", {"TOGGLE LAYOUT", "rectangle.split.3x1"}},
    {"retile", {"RETILE", "arrow.triangle.2.circlepath"}},
    {"multi_term", {"DERODADODE", "terminal"}},
    {"messages", {"MESSAGES", "message"}},
    {"bridge", {"BRIDGE", "antenna.radiowaves.left.and.right"}},
    {"workspace_next", {"NEXT WORKSPACE", "chevron.right.2"}},
    {"workspace_prev", {"PREV WORKSPACE", "chevron.left.2"}},
    {"summon_floats", {"FLOATS", "square.stack"}},
    {"cheat_sheet", {"KEYS", "keyboard"}},
    {"next_theme", {"THEME", "paintpalette"}},
    {"toggle_alert", {"RED ALERT", "exclamationmark.triangle"}},
    {"toggle_chrome", {"CHROME", "sidebar.left"}},
    {"cycle_wallpaper", {"WALLPAPER", "photo"}},
    {"close_window", {"CLOSE", "xmark"}},
    {"grow", {"GROW", "plus.magnifyingglass"}},
    {"shrink", {"SHRINK", "minus.magnifyingglass"}},
    {"focus_next", {"FOCUS NEXT", "arrow.turn.down.right"}},
    {"focus_prev", {"FOCUS PREV", "arrow.turn.up.left"}},
    {"toggle_gaps", {"GAPS", "square.dashed"}},
    {"video_toggle", {"VORN·TV", "tv"}},
    {"profile_quick_save", {"QUICK SAVE", "square.and.arrow.down"}},
    {"profile_quick_recall", {"QUICK RECALL", "square.and.arrow.up"}},
}};

struct LookCaption {
    ThemeLook look;
    std::string_view caption;
    std::string_view shortText;
};
// The order here is the order in which themeChildren lists the looks.
constexpr std::array<LookCaption, 4> kLookCaptions{{
    {ThemeLook::st, "full panel chrome", "ST"},
    {ThemeLook::dash, "black, red scanner", "DASH"},
    {ThemeLook::cassette, "lean amber chrome — the desktop shows through", "CAS"},
    {ThemeLook::plain, "no chrome — just tiling", "PLN"},
}};

// Cassette offers the palettes of both families, VORN first, while plain has none, so its theme
// children are the four looks alone.
std::vector<Palette> palettesOf(ThemeLook look) {
    switch (look) {
        case ThemeLook::cassette: {
            std::vector<Palette> all = Palette::all();
            for (const Palette& p : Palette::dash()) all.push_back(p);
            return all;
        }
        case ThemeLook::plain: return {};
        case ThemeLook::st: return Palette::inFamily(ThemeFamily::dovar);
        case ThemeLook::dash: return Palette::inFamily(ThemeFamily::dash);
    }
    return {};
}

}  // namespace

// The comparison is exact, so callers must pass lower case, as actionNamed does.
bool refused(std::string_view name) { return name == "quit" || name == "ring" || name == "leader"; }

std::optional<Look> look(std::string_view configKey) {
    for (const auto& entry : kLooks)
        if (entry.key == configKey) return entry.look;
    return std::nullopt;
}

std::optional<Hotkeys::Action> actionNamed(std::string_view name) {
    std::string lowered = UnicodeText::lower(name);
    // Refusal comes before the search, since a refused name could otherwise match a real action.
    if (refused(lowered)) return std::nullopt;
    for (Hotkeys::Action a : rawCases(Hotkeys::Action{}))
        if (Hotkeys::configKey(a) == lowered || UnicodeText::lower(Hotkeys::caseName(a)) == lowered) return a;
    return std::nullopt;
}

Slice slice(std::string_view name) {
    Slice s;
    auto action = actionNamed(name);
    // A dead slice has neither action nor agent, so runs() is false; the name "foo" shows as "FOO
    // ?".
    if (!action) {
        s.label = UnicodeText::upper(name) + " ?";
        s.symbol = "questionmark";
        s.tone = Tone::dead;
        return s;
    }
    s.action = action;
    if (auto l = look(Hotkeys::configKey(*action))) {
        s.label = std::string(l->label);
        s.symbol = std::string(l->symbol);
    } else {
        // An action without a table entry still works on the ring, with its description in
        // capitals and a neutral symbol.
        s.label = UnicodeText::upper(Hotkeys::desc(*action));
        s.symbol = "circle";
    }
    return s;
}

std::string unknownWarning(std::string_view ring, std::string_view name) {
    return "ring." + std::string(ring) + ": no action '" + std::string(name) +
           "' — `vorn do --list` names them (quit is never on a ring)";
}

std::vector<Slice> agentSlices(const std::vector<Agent>& agents) {
    std::vector<Slice> out;
    // Eight agents fill eight slices. From nine on the eighth place goes to the overflow slice:
    // nine agents give seven slices and "+2 MORE".
    size_t shown = agents.size() > 8 ? 7 : agents.size();
    for (size_t i = 0; i < shown; ++i) {
        const Agent& a = agents[i];
        Slice s;
        s.label = a.label + " · " + UnicodeText::upper(a.state);
        // States are compared in lower case exactly as reported; anything but "waiting" and
        // "working" counts as idle.
        s.tone = a.state == "waiting" ? Tone::waiting : a.state == "working" ? Tone::normal : Tone::idle;
        s.agentPid = a.pid;
        out.push_back(std::move(s));
    }
    if (agents.size() > 8) {
        Slice more;
        more.label = "+" + std::to_string(agents.size() - 7) + " MORE · DERODADODE";
        more.symbol = "ellipsis";
        // This slice has an action and no process id, so it runs something but is not counted as
        // an agent in agentsSummary.
        more.action = Hotkeys::Action::multiTerm;
        out.push_back(std::move(more));
    }
    return out;
}

std::string agentsSummary(const std::vector<std::optional<Slice>>& slices) {
    int agents = 0, waiting = 0;
    for (const auto& s : slices) {
        // Skips empty places and slices that belong to no agent.
        if (!s || !s->agentPid) continue;
        ++agents;
        if (s->tone == Tone::waiting) ++waiting;
    }
    if (agents == 0) return "NO AGENTS";
    // Waiting agents take precedence: five agents with two waiting give "2 WAITING", and "ALL
    // QUIET" appears only when none waits.
    if (waiting > 0) return std::to_string(waiting) + " WAITING";
    return "ALL QUIET";
}

std::vector<Child> themeChildren(ThemeLook current, const std::string& currentPalette) {
    std::vector<Child> out;
    for (const auto& entry : kLookCaptions) {
        Child c;
        c.label = std::string(rawValue(entry.look)) + " · " + UnicodeText::upper(entry.caption);
        c.shortText = std::string(entry.shortText);
        c.current = entry.look == current;
        c.choice = Child::Choice::look;
        c.look = entry.look;
        out.push_back(std::move(c));
    }
    std::string lookName(rawValue(current));
    // Only the palettes of the current look follow, so the list has to be built again after the
    // look changes.
    for (const Palette& p : palettesOf(current)) {
        Child c;
        c.label = lookName + " · " + (p.family == ThemeFamily::dash ? "DASH " : "") + UnicodeText::upper(p.name);
        // A name without a blank makes find return npos, and substr then takes all of it. "Scanner
        // Red" gives "SCA" and "Horizon" gives "HOR". The cut counts bytes, which suits the ASCII
        // names of the built-ins.
        std::string_view firstWord = std::string_view(p.name).substr(0, p.name.find(' '));
        c.shortText = UnicodeText::upper(firstWord.substr(0, 3));
        c.swatch = p.primary;
        // An exact comparison, so currentPalette must have the spelling of qualifiedName(), such
        // as "DASH/Scanner Red"; "scanner red" would mark nothing.
        c.current = p.qualifiedName() == currentPalette;
        c.choice = Child::Choice::palette;
        c.look = current;
        c.palette = p;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Child> workspaceChildren(int count, int current) {
    std::vector<Child> out;
    // A single workspace leaves nothing to choose, and zero or negative counts end here as well.
    if (count <= 1) return out;
    for (int i = 0; i < count; ++i) {
        Child c;
        c.label = "WORKSPACE " + std::to_string(i + 1);
        c.shortText = std::to_string(i + 1);
        // The index and current are 0-based while the label counts from 1, so current 0 marks
        // "WORKSPACE 1". A current outside the range marks no child.
        c.current = i == current;
        c.choice = Child::Choice::workspace;
        c.workspace = i;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace vorn::RingLooks
