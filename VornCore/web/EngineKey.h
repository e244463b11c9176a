#pragma once
// A key press as the web engine's input takes it: the DOM key name, the physical key's code, the
// Windows virtual key code the page's keyCode reads, the text it types (none for a key that edits,
// moves or carries the Command or Control key) and the modifier bits (Alt 1, Control 2, Meta 4,
// Shift 8), from a macOS virtual key code, the characters it typed and NSEvent's modifier flags;
// and the editing command a Command chord stands for, as the Mac's standard keys have it (⌘C copy,
// ⌘X cut, ⌘V paste, ⌘A select all, ⌘Z undo, ⇧⌘Z redo), which the engine runs unless the page takes
// the key.
#include <cstdint>
#include <string>

namespace vorn {

struct EngineKey {
    std::string key;
    std::string code;
    int virtualKeyCode = 0;
    std::string text;
    int modifiers = 0;
    // "copy", "cut", "paste", "selectAll", "undo", "redo", or empty.
    std::string command;

    static EngineKey from(uint16_t macKeyCode, const std::string& characters, uint64_t modifierFlags);
};

}  // namespace vorn
