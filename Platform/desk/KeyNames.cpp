/*
 * Two lookups from a typed name: keyCode answers the key to press, modifier the flag an event
 * carries together with the key that produces it. Their vocabularies differ: "control", "option"
 * and "command" are known to modifier alone, while "rightshift" is known to keyCode alone. Where
 * both know a name, they must agree on the key code, as with "cmd", 55 in each.
 */
#include "Platform/desk/KeyNames.h"

#include <map>

namespace vorn::KeyNames {

// Names are matched exactly, so "A" is unknown while "a" gives 0. As 0 is a real key code, callers
// must test whether the optional holds a value, not whether the code is non-zero.
std::optional<CGKeyCode> keyCode(const std::string& name) {
    // Built once, on the first call, and only read afterwards. The codes follow key positions
    // rather than characters, so neighbours can look swapped: "6" is 22 and "5" is 23.
    static const std::map<std::string, CGKeyCode> codes = {
        {"a", 0},      {"s", 1},      {"d", 2},       {"f", 3},      {"h", 4},      {"g", 5},       {"z", 6},
        {"x", 7},      {"c", 8},      {"v", 9},       {"b", 11},     {"q", 12},     {"w", 13},      {"e", 14},
        {"r", 15},     {"y", 16},     {"t", 17},      {"1", 18},     {"2", 19},     {"3", 20},      {"4", 21},
        {"6", 22},     {"5", 23},     {"=", 24},      {"9", 25},     {"7", 26},     {"-", 27},      {"8", 28},
        {"0", 29},     {"]", 30},     {"o", 31},      {"u", 32},     {"[", 33},     {"i", 34},      {"p", 35},
        {"return", 36}, {"l", 37},    {"j", 38},      {"'", 39},     {"k", 40},     {";", 41},      {"\\", 42},
        {",", 43},     {"/", 44},     {"n", 45},      {"m", 46},     {".", 47},     {"tab", 48},    {"space", 49},
        {"`", 50},     {"delete", 51}, {"esc", 53},   {"escape", 53}, {"f5", 96},   {"f6", 97},     {"f7", 98},
        {"f3", 99},    {"f8", 100},   {"f9", 101},    {"f11", 103},  {"f10", 109},  {"f12", 111},   {"f4", 118},
        {"f2", 120},   {"f1", 122},   {"left", 123},  {"right", 124}, {"down", 125}, {"up", 126},
        {"rightcmd", 54}, {"cmd", 55}, {"shift", 56}, {"capslock", 57}, {"alt", 58}, {"ctrl", 59},
        {"rightshift", 60}, {"rightalt", 61}, {"rightctrl", 62}, {"fn", 63},
    };
    auto it = codes.find(name);
    if (it == codes.end()) return std::nullopt;
    return it->second;
}

std::optional<Modifier> modifier(const std::string& name) {
    if (name == "ctrl" || name == "control") return Modifier{kCGEventFlagMaskControl, 59};
    if (name == "alt" || name == "opt" || name == "option") return Modifier{kCGEventFlagMaskAlternate, 58};
    if (name == "shift") return Modifier{kCGEventFlagMaskShift, 56};
    if (name == "cmd" || name == "command") return Modifier{kCGEventFlagMaskCommand, 55};
    if (name == "fn") return Modifier{kCGEventFlagMaskSecondaryFn, 63};
    // The right-hand keys carry their device bit beside the family's, as the hardware reports them.
    if (name == "rightalt" || name == "right_option") return Modifier{kCGEventFlagMaskAlternate | 0x40, 61};
    // With the command flag at 0x100000, this gives 0x100010: a test for the command flag still
    // matches, and the low bit tells the right key from the left.
    if (name == "rightcmd" || name == "right_command") return Modifier{kCGEventFlagMaskCommand | 0x10, 54};
    if (name == "rightctrl" || name == "right_control") return Modifier{kCGEventFlagMaskControl | 0x2000, 62};
    if (name == "capslock") return Modifier{kCGEventFlagMaskAlphaShift, 57};
    return std::nullopt;
}

}  // namespace vorn::KeyNames
