/*
 * Turns one macOS key press into the fields of a web key event, working in turn on the modifier
 * bits, the editing command and the key itself. Keys in the table are matched by their physical
 * key code and win over the typed characters; the rest are derived from the characters alone. A
 * press with Control or Command held never yields text, whichever path it takes.
 */
#include "VornCore/web/EngineKey.h"

#include <cctype>

namespace vorn {

namespace {

struct NamedKey {
    uint16_t mac;
    const char* key;
    const char* code;
    int windows;
    const char* text;  // what the key types, when it types
};

// The keys whose meaning is no character of their own.
constexpr NamedKey kNamed[] = {
    {36, "Enter", "Enter", 13, "\r"},        {76, "Enter", "NumpadEnter", 13, "\r"}, {48, "Tab", "Tab", 9, ""},
    {51, "Backspace", "Backspace", 8, ""},  {117, "Delete", "Delete", 46, ""},      {53, "Escape", "Escape", 27, ""},
    {123, "ArrowLeft", "ArrowLeft", 37, ""}, {124, "ArrowRight", "ArrowRight", 39, ""}, {125, "ArrowDown", "ArrowDown", 40, ""},
    {126, "ArrowUp", "ArrowUp", 38, ""},    {115, "Home", "Home", 36, ""},          {119, "End", "End", 35, ""},
    {116, "PageUp", "PageUp", 33, ""},      {121, "PageDown", "PageDown", 34, ""},  {49, " ", "Space", 32, " "},
};

// Bits 17 to 20, where NSEvent keeps Shift, Control, Option and Command.
constexpr uint64_t kShift = 1 << 17, kControl = 1 << 18, kOption = 1 << 19, kCommand = 1 << 20;

}  // namespace

EngineKey EngineKey::from(uint16_t macKeyCode, const std::string& characters, uint64_t flags) {
    EngineKey out;
    if (flags & kOption) out.modifiers |= 1;
    if (flags & kControl) out.modifiers |= 2;
    if (flags & kCommand) out.modifiers |= 4;
    if (flags & kShift) out.modifiers |= 8;
    const bool chord = (flags & (kControl | kCommand)) != 0;
    // Control or Option beside Command rules a command out. Shift may stay, since it turns undo
    // into redo, and tolower lets a capital Z match too.
    if ((flags & (kCommand | kControl | kOption)) == kCommand && characters.size() == 1) {
        switch (std::tolower(static_cast<unsigned char>(characters[0]))) {
        case 'c': out.command = "copy"; break;
        case 'x': out.command = "cut"; break;
        case 'v': out.command = "paste"; break;
        case 'a': out.command = "selectAll"; break;
        case 'z': out.command = (flags & kShift) ? "redo" : "undo"; break;
        default: break;
        }
    }
    for (const auto& named : kNamed) {
        if (named.mac != macKeyCode) continue;
        out.key = named.key;
        out.code = named.code;
        out.virtualKeyCode = named.windows;
        // Command with Enter thus keeps its key and code but carries no carriage return.
        if (!chord) out.text = named.text;
        return out;
    }
    out.key = characters;
    if (characters.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(characters[0]);
        // A letter takes the code of its capital and a digit its own: "a" gives 65 and KeyA, "7"
        // gives 55 and Digit7. Other characters leave code empty and virtualKeyCode 0.
        if (std::isalpha(c)) {
            out.virtualKeyCode = std::toupper(c);
            out.code = std::string("Key") + static_cast<char>(std::toupper(c));
        } else if (std::isdigit(c)) {
            out.virtualKeyCode = c;
            out.code = std::string("Digit") + static_cast<char>(c);
        }
        // Control characters type nothing.
        if (c < 0x20 || c == 0x7f) out.text.clear();
        else if (!chord) out.text = characters;
    } else if (!chord) {
        out.text = characters;
    }
    return out;
}

}  // namespace vorn
