#pragma once
// What the action ring shows for its names: the slice a configured name gives (its look, or a dead
// "<NAME> ?" slot for a refused or unknown name), the live agents' slices, and the children of the
// theme and workspace actions. Plain records; the navigator attaches the actions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/theme/Palette.h"
#include "VornCore/theme/ThemeLook.h"

namespace vorn::RingLooks {

enum class Tone { normal, waiting, idle, dead };

// A child on a slice's outer band, and what choosing it does.
struct Child {
    std::string label;
    std::optional<std::string> shortText;
    std::optional<SRGBColour> swatch;
    bool current = false;
    enum class Choice { look, palette, workspace } choice = Choice::look;
    ThemeLook look = ThemeLook::st;
    std::optional<Palette> palette;
    int workspace = 0;  // 0-based
};

struct Slice {
    std::string label;
    std::optional<std::string> symbol;
    Tone tone = Tone::normal;
    std::optional<Hotkeys::Action> action;  // the desk action it fires
    std::optional<int> agentPid;            // an agent slice brings this agent forward
    std::vector<Child> children;
    bool runs() const { return action.has_value() || agentPid.has_value(); }
};

// The action keys that never go on a ring.
bool refused(std::string_view name);
// The ring look of an action key ("MOVE UP", "arrow.up"), none for the actions without their own.
struct Look {
    std::string_view label;
    std::string_view symbol;
};
std::optional<Look> look(std::string_view configKey);

// The action a configured slice name runs: its configuration key or its case name, in lower case;
// none for refused and unknown names.
std::optional<Hotkeys::Action> actionNamed(std::string_view name);
// The slice of a matched action (without children), or the dead "<NAME> ?" placeholder.
Slice slice(std::string_view name);
// "ring.<ring>: no action '<name>' — `vorn do --list` names them (quit is never on a ring)".
std::string unknownWarning(std::string_view ring, std::string_view name);

// One live agent as the agent desk reports it.
struct Agent {
    int pid = 0;
    std::string label;
    std::string state;
};
// Up to eight slices; nine or more agents give seven and "+<n − 7> MORE · DERODADODE".
std::vector<Slice> agentSlices(const std::vector<Agent>& agents);
// The hub's summary of the agents ring with nothing selected.
std::string agentsSummary(const std::vector<std::optional<Slice>>& slices);

// The looks, then the palettes of the current look; `currentPalette` is a qualified name.
std::vector<Child> themeChildren(ThemeLook current, const std::string& currentPalette);
// One child per workspace when the display has more than one.
std::vector<Child> workspaceChildren(int count, int current);

}  // namespace vorn::RingLooks
