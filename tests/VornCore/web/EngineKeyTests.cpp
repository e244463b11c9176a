// Key presses as the web engine takes them: named keys, letters and digits with their codes, what
// types text and what does not (chords with Command or Control, control characters), modifiers, and
// the editing commands of the Command chords (never of Control or Option chords, nor of other keys).
#include <gtest/gtest.h>

#include "VornCore/web/EngineKey.h"

namespace vorn {
namespace {

TEST(EngineKey, FromMacKeys) {
    constexpr uint64_t shift = 1 << 17, control = 1 << 18, option = 1 << 19, command = 1 << 20;
    struct Case {
        uint16_t mac;
        const char* characters;
        uint64_t flags;
        const char* key;
        const char* code;
        int windows;
        const char* text;
        int modifiers;
        const char* command = "";
    };
    const Case cases[] = {
        {0, "a", 0, "a", "KeyA", 65, "a", 0},
        {0, "A", shift, "A", "KeyA", 65, "A", 8},
        {18, "1", 0, "1", "Digit1", 49, "1", 0},
        {36, "\r", 0, "Enter", "Enter", 13, "\r", 0},
        {51, "\x7f", 0, "Backspace", "Backspace", 8, "", 0},
        {123, "", 0, "ArrowLeft", "ArrowLeft", 37, "", 0},
        {53, "\x1b", 0, "Escape", "Escape", 27, "", 0},
        {49, " ", 0, " ", "Space", 32, " ", 0},
        // Chords type nothing; Option's characters are text.
        {8, "c", command, "c", "KeyC", 67, "", 4, "copy"},
        {7, "x", command, "x", "KeyX", 88, "", 4, "cut"},
        {9, "v", command, "v", "KeyV", 86, "", 4, "paste"},
        {0, "a", command, "a", "KeyA", 65, "", 4, "selectAll"},
        {6, "z", command, "z", "KeyZ", 90, "", 4, "undo"},
        {6, "Z", command | shift, "Z", "KeyZ", 90, "", 12, "redo"},
        {9, "v", command | shift, "v", "KeyV", 86, "", 12, "paste"},
        {9, "v", command | option, "v", "KeyV", 86, "", 5, ""},
        {8, "c", command | control, "c", "KeyC", 67, "", 6, ""},
        {8, "c", control, "c", "KeyC", 67, "", 2, ""},
        {8, "c", 0, "c", "KeyC", 67, "c", 0, ""},
        {4, "h", command, "h", "KeyH", 72, "", 4, ""},
        {0, "a", control, "a", "KeyA", 65, "", 2},
        {36, "\r", command, "Enter", "Enter", 13, "", 4},
        {0, "\xc3\xa5", option, "\xc3\xa5", "", 0, "\xc3\xa5", 1},
        {0, "\x01", 0, "\x01", "", 0, "", 0},
    };
    for (const auto& c : cases) {
        const EngineKey key = EngineKey::from(c.mac, c.characters, c.flags);
        EXPECT_EQ(key.key, c.key) << c.mac << " " << c.characters;
        EXPECT_EQ(key.code, c.code) << c.mac << " " << c.characters;
        EXPECT_EQ(key.virtualKeyCode, c.windows) << c.mac << " " << c.characters;
        EXPECT_EQ(key.text, c.text) << c.mac << " " << c.characters;
        EXPECT_EQ(key.modifiers, c.modifiers) << c.mac << " " << c.characters;
        EXPECT_EQ(key.command, c.command) << c.mac << " " << c.characters << " " << c.flags;
    }
}

}  // namespace
}  // namespace vorn
