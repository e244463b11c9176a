#pragma once
// What a [bindings] table asks of the hot-key registry: the hyper set, the chords to register in the
// actions' table order, and the warnings to log on the way, in the order they arise. The registry
// carries the plan out against the system; registration failures are its own to report.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/hotkeys/Chord.h"
#include "VornCore/hotkeys/HotkeyAction.h"

namespace vorn::Hotkeys {

struct BindingStep {
    // A warning to log when `action` is absent; else a chord to register for `action`.
    std::string warning;
    std::optional<Action> action;
    Chord chord;
};

struct BindingPlan {
    std::uint32_t hyperMods = defaultHyper;
    std::vector<BindingStep> steps;
};

// The plan for `bindings` (keys as written in the configuration) when the registry's hyper set is
// `previousHyper`: an invalid "hyper" text keeps it, a missing one returns to the default. The
// earlier action in table order wins a contested chord; an unparseable text falls back to the
// action's default chord (which then does not take part in the contest).
BindingPlan planBindings(const std::map<std::string, std::string>& bindings, std::uint32_t previousHyper);

// "hotkey <case name> (<display>) failed: <status>"
std::string registrationFailure(Action action, const Chord& chord, std::int32_t status);
// "hotkeys: <n> bindings registered (hyper = <symbols>)"
std::string registeredSummary(std::size_t count, std::uint32_t hyperMods);

// An action's label: its registered chord, else its default chord read with `hyper` (the default
// hyper set without a registry), else "—"; then two blanks and its description.
std::string displayLabel(Action action, const std::optional<Chord>& registered, std::optional<std::uint32_t> hyper);

struct LeaderEntry {
    std::uint32_t key = 0;
    std::string display;
    Action action{};
    bool operator==(const LeaderEntry&) const = default;
};
// The registered chords that are exactly the hyper set plus one key, the leader itself excepted,
// sorted by the key's display text.
std::vector<LeaderEntry> leaderEntries(const std::map<Action, Chord>& chords, std::uint32_t hyperMods);

}  // namespace vorn::Hotkeys
