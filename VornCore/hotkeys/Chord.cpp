/*
 * Reads chord and hyper texts into key codes and modifier flags, and writes them back as symbols.
 * Both parsers lower-case the text and split it at spaces, then sort each piece into modifier or
 * key; one unknown piece refuses the whole text. The name table serves both directions, from name
 * to code in parse and from code to name in keyName.
 */
#include "VornCore/hotkeys/Chord.h"

#include <array>
#include <utility>
#include <vector>

namespace vorn::Hotkeys {

namespace {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    // Only A to Z change, so the UTF-8 bytes of symbols such as ⌘ pass through intact.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Pieces between spaces; runs of spaces give no empty pieces.
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    std::string lowered = lowerAscii(text);
    size_t at = 0;
    // Taking the end of the text as a last separator puts `at` one past the size and ends the
    // loop. For "hyper  t" the second space gives end == at, so only "hyper" and "t" come out.
    while (at <= lowered.size()) {
        size_t end = lowered.find(' ', at);
        if (end == std::string::npos) end = lowered.size();
        if (end > at) out.push_back(lowered.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The flag of a modifier word or symbol; none for anything else.
std::optional<std::uint32_t> modifierFlag(std::string_view piece) {
    static const std::array<std::pair<std::string_view, std::uint32_t>, 12> words{{
        {"ctrl", controlMod}, {"control", controlMod}, {"\u2303", controlMod},
        {"alt", optionMod}, {"opt", optionMod}, {"option", optionMod}, {"\u2325", optionMod},
        {"shift", shiftMod}, {"\u21E7", shiftMod},
        {"cmd", commandMod}, {"command", commandMod}, {"\u2318", commandMod},
    }};
    for (auto& [word, flag] : words)
        if (word == piece) return flag;
    return std::nullopt;
}

}  // namespace

const std::map<std::string, std::uint32_t, std::less<>>& keycodes() {
    static const std::map<std::string, std::uint32_t, std::less<>> table{
        {"a", 0},   {"b", 11},  {"c", 8},   {"d", 2},   {"e", 14},  {"f", 3},   {"g", 5},   {"h", 4},
        {"i", 34},  {"j", 38},  {"k", 40},  {"l", 37},  {"m", 46},  {"n", 45},  {"o", 31},  {"p", 35},
        {"q", 12},  {"r", 15},  {"s", 1},   {"t", 17},  {"u", 32},  {"v", 9},   {"w", 13},  {"x", 7},
        {"y", 16},  {"z", 6},   {"0", 29},  {"1", 18},  {"2", 19},  {"3", 20},  {"4", 21},  {"5", 23},
        {"6", 22},  {"7", 26},  {"8", 28},  {"9", 25},  {"space", 49}, {"tab", 48}, {"return", 36},
        {"esc", 53}, {"left", 123}, {"right", 124}, {"up", 126}, {"down", 125}, {"=", 24}, {"-", 27},
        {"[", 33},  {"]", 30},  {";", 41},  {"'", 39},  {",", 43},  {".", 47},  {"/", 44},  {"`", 50},
    };
    return table;
}

std::optional<std::string> keyName(std::uint32_t code) {
    // Code 0 is the key "a", so a missing name needs the empty optional rather than a zero.
    for (auto& [name, c] : keycodes())
        if (c == code) return name;
    return std::nullopt;
}

std::optional<Chord> parse(std::string_view text, std::uint32_t hyper) {
    auto parts = pieces(text);
    if (parts.empty()) return std::nullopt;
    std::uint32_t flags = 0;
    std::optional<std::string> key;
    for (auto& piece : parts) {
        if (piece == "hyper" || piece == "\u2726") {
            flags |= hyper;
        } else if (auto flag = modifierFlag(piece)) {
            flags |= *flag;
        } else {
            // A second key is refused even if it repeats the first, while repeated modifiers merge
            // harmlessly in the flags.
            if (key || !keycodes().count(piece)) return std::nullopt;
            key = piece;
        }
    }
    // A key without modifiers is refused, which keeps carbonMods from being 0.
    if (!key || flags == 0) return std::nullopt;
    // The display is built from the flags, not the text: "shift hyper left" with the default hyper
    // gives key 123, flags 0x1B00 and "⌃⌥⇧⌘←", the same as "hyper shift left".
    return Chord{keycodes().find(*key)->second, flags, pretty(flags) + prettyKey(*key)};
}

std::optional<std::uint32_t> parseMods(std::string_view text) {
    auto parts = pieces(text);
    // Refusing an empty text means a successful result has at least one flag set.
    if (parts.empty()) return std::nullopt;
    std::uint32_t flags = 0;
    for (auto& piece : parts) {
        auto flag = modifierFlag(piece);
        if (!flag) return std::nullopt;
        flags |= *flag;
    }
    return flags;
}

std::string pretty(std::uint32_t mods) {
    std::string out;
    if (mods & controlMod) out += "\u2303";
    if (mods & optionMod) out += "\u2325";
    if (mods & shiftMod) out += "\u21E7";
    if (mods & commandMod) out += "\u2318";
    return out;
}

std::string prettyKey(std::string_view name) {
    static const std::array<std::pair<std::string_view, std::string_view>, 8> words{{
        {"space", "Space"}, {"tab", "Tab"}, {"return", "Return"}, {"esc", "Esc"},
        {"left", "\u2190"}, {"right", "\u2192"}, {"up", "\u2191"}, {"down", "\u2193"},
    }};
    for (auto& [word, shown] : words)
        if (word == name) return std::string(shown);
    std::string out(name);
    // Digits and punctuation stay as they are; only a to z are raised.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

}  // namespace vorn::Hotkeys
