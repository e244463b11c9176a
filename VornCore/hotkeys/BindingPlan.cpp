/*
 * Turns the configured bindings into an ordered list of warnings and chords to register, and words
 * the texts shown about them. The plan settles the hyper set first, then warns of unknown keys,
 * then gives each action its configured or default chord. It touches no system state: the caller
 * carries out the steps and passes the registered chords back for labels and the leader's list.
 */
#include "VornCore/hotkeys/BindingPlan.h"

#include <algorithm>
#include <set>

#include "VornCore/text/RawValue.h"

namespace vorn::Hotkeys {

namespace {
// Leaves out the display text, so chords count as equal by key and modifiers however they were
// written.
std::string chordKey(const Chord& chord) {
    return std::to_string(chord.key) + ":" + std::to_string(chord.carbonMods);
}
}  // namespace

BindingPlan planBindings(const std::map<std::string, std::string>& bindings, std::uint32_t previousHyper) {
    BindingPlan plan;
    auto warn = [&plan](std::string line) { plan.steps.push_back({std::move(line), std::nullopt, {}}); };

    // Has to be settled before any chord is parsed, because "hyper" in a chord text stands for
    // these flags.
    plan.hyperMods = defaultHyper;
    if (auto hyper = bindings.find("hyper"); hyper != bindings.end()) {
        if (auto mods = parseMods(hyper->second)) {
            plan.hyperMods = *mods;
        } else {
            plan.hyperMods = previousHyper;
            warn("bindings.hyper '" + hyper->second + "' \u2014 use e.g. \"ctrl alt cmd\" or \"ctrl alt shift cmd\"");
        }
    }

    std::set<std::string, std::less<>> known;
    for (Action a : allCases<Action>()) known.insert(std::string(configKey(a)));
    for (auto& [key, text] : bindings) {
        if (key == "hyper" || known.count(key)) continue;
        warn("bindings." + key + " = \"" + text + "\" \u2014 no such action (see the cheat sheet, hyper h)");
    }

    std::map<std::string, Action> taken;
    for (Action a : allCases<Action>()) {
        auto entry = bindings.find(std::string(configKey(a)));
        std::string text = entry != bindings.end() ? entry->second : std::string(defaultChord(a));
        if (auto chord = parse(text, plan.hyperMods)) {
            auto key = chordKey(*chord);
            if (auto holder = taken.find(key); holder != taken.end()) {
                warn("bindings: " + std::string(configKey(a)) + " and " + std::string(configKey(holder->second)) +
                     " both want " + chord->display + " \u2014 " + std::string(configKey(a)) + " skipped");
                // The loser gets no step at all, not even its default chord.
                continue;
            }
            taken.emplace(key, a);
            plan.steps.push_back({"", a, *chord});
        } else {
            // The warning goes in ahead of the fallback's own step, so the log explains the
            // default before it is registered.
            warn("bindings." + std::string(configKey(a)) + " = \"" + text + "\" unparseable \u2014 keeping the default");
            if (auto fallback = parse(defaultChord(a), plan.hyperMods)) plan.steps.push_back({"", a, *fallback});
        }
    }
    return plan;
}

std::string registrationFailure(Action action, const Chord& chord, std::int32_t status) {
    return "hotkey " + std::string(caseName(action)) + " (" + chord.display + ") failed: " + std::to_string(status);
}

std::string registeredSummary(std::size_t count, std::uint32_t hyperMods) {
    return "hotkeys: " + std::to_string(count) + " bindings registered (hyper = " + pretty(hyperMods) + ")";
}

std::string displayLabel(Action action, const std::optional<Chord>& registered, std::optional<std::uint32_t> hyper) {
    std::string key;
    if (registered) key = registered->display;
    else if (auto chord = parse(defaultChord(action), hyper.value_or(defaultHyper))) key = chord->display;
    else key = "\u2014";
    return key + "  " + std::string(desc(action));
}

std::vector<LeaderEntry> leaderEntries(const std::map<Action, Chord>& chords, std::uint32_t hyperMods) {
    std::vector<LeaderEntry> out;
    for (auto& [action, chord] : chords) {
        // Equality, not a subset test: with the default hyper 0x1900, a "hyper shift j" chord has
        // 0x1B00 and is left out.
        if (action == Action::leader || chord.carbonMods != hyperMods) continue;
        out.push_back({chord.key, prettyKey(keyName(chord.key).value_or("?")), action});
    }
    // Entries with equal display text keep the map's action order.
    std::stable_sort(out.begin(), out.end(), [](const LeaderEntry& a, const LeaderEntry& b) { return a.display < b.display; });
    return out;
}

}  // namespace vorn::Hotkeys
