#pragma once
// Key chords of the global hot keys: the US-layout key-code table, the chord grammar of the
// configuration's [bindings] ("hyper shift left", "ctrl alt k", "✦ /") and the symbol texts people
// read ("⌃⌥⇧⌘←"). Modifier flags are the Carbon event manager's.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::Hotkeys {

inline constexpr std::uint32_t controlMod = 0x1000;
inline constexpr std::uint32_t optionMod = 0x800;
inline constexpr std::uint32_t shiftMod = 0x200;
inline constexpr std::uint32_t commandMod = 0x100;
// control + option + command: the hyper set unless the configuration names another.
inline constexpr std::uint32_t defaultHyper = controlMod | optionMod | commandMod;

struct Chord {
    std::uint32_t key = 0;         // virtual key code
    std::uint32_t carbonMods = 0;  // never 0
    std::string display;           // "⌃⌥⌘T"
    bool operator==(const Chord&) const = default;
};

// The 54 lower-case key names and their virtual key codes.
const std::map<std::string, std::uint32_t, std::less<>>& keycodes();
// The name of a key code in that table, if one has it.
std::optional<std::string> keyName(std::uint32_t code);

// A chord text read with the given hyper flags: modifiers in any order and exactly one known key.
std::optional<Chord> parse(std::string_view text, std::uint32_t hyper);
// A hyper text: modifier words and symbols only ("hyper" itself is not one).
std::optional<std::uint32_t> parseMods(std::string_view text);
// The symbols of the set flags in the fixed order ⌃ ⌥ ⇧ ⌘.
std::string pretty(std::uint32_t mods);
// "left" → "←", "space" → "Space", "t" → "T".
std::string prettyKey(std::string_view name);

}  // namespace vorn::Hotkeys
