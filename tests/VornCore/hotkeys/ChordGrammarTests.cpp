/*
 * Pins down how chord text becomes a key code, a modifier mask and a display string, and how those
 * turn back into text. The hyper set is passed to parse as a mask, so the same text can give
 * different chords; parseMods reads the text that defines such a mask. The key table feeds both
 * directions, which is why its codes have to be unique.
 */
#include "VornCore/hotkeys/Chord.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

using namespace vorn::Hotkeys;

TEST(ChordGrammar, ReadsChordTextsWithTheDefaultHyper) {
    struct Case {
        const char* text;
        std::optional<Chord> chord;
    };
    // A chord holds key code, modifier mask and display text. "Hyper Shift J" gives 0x1900 for
    // hyper with 0x200 for shift, so 0x1B00. Names ignore case, extra spaces are skipped, and
    // glyphs work as well as words.
    const Case cases[] = {
        {"hyper shift left", Chord{123, 0x1B00, "\u2303\u2325\u21E7\u2318\u2190"}},
        {"Ctrl Alt K", Chord{40, 0x1800, "\u2303\u2325K"}},
        {"Hyper Shift J", Chord{38, 0x1B00, "\u2303\u2325\u21E7\u2318J"}},
        {"hyper  j", Chord{38, 0x1900, "\u2303\u2325\u2318J"}},
        {"\u2726 /", Chord{44, 0x1900, "\u2303\u2325\u2318/"}},
        {"  cmd space ", Chord{49, 0x100, "\u2318Space"}},
        {"\u2303 \u2325 \u21E7 \u2318 esc", Chord{53, 0x1B00, "\u2303\u2325\u21E7\u2318Esc"}},
        {"option command ,", Chord{43, 0x900, "\u2325\u2318,"}},
        {"t", std::nullopt},                // a key needs a modifier
        {"hyper t y", std::nullopt},        // two keys
        {"hyper+t", std::nullopt},          // one unknown piece
        {"hyper-j", std::nullopt},
        {"hyper shift", std::nullopt},      // modifiers only
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"hyper f13", std::nullopt},        // not in the key table
        {"hyper \u00C9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text, defaultHyper), c.chord) << '"' << c.text << '"';
}

// Modifiers combine as bits, not by addition: 0x1B00 already holds 0x200, so the written shift
// leaves it unchanged.
TEST(ChordGrammar, HyperIsOrredIntoTheOtherModifiers) {
    auto chord = parse("hyper shift j", 0x1B00);
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->carbonMods, 0x1B00u) << "shift already in the hyper set changes nothing";
    EXPECT_EQ(parse("hyper j", 0x1200)->display, "\u2303\u21E7J");
}

// The hyper definition takes plain modifiers alone: it can't refer to hyper itself or contain a
// key. Repeats collapse, and empty text gives no value rather than a mask of zero.
TEST(ChordGrammar, ParsesHyperTexts) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> mods;
    };
    const Case cases[] = {
        {"ctrl alt cmd", 0x1900},
        {"CTRL alt shift cmd", 0x1B00},
        {"ctrl shift", 0x1200},
        {"\u2303 \u2318", 0x1100},
        {"ctrl ctrl", 0x1000},
        {"ctrl meta", std::nullopt},
        {"hyper", std::nullopt},
        {"\u2726", std::nullopt},
        {"ctrl t", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseMods(c.text), c.mods) << '"' << c.text << '"';
}

TEST(ChordGrammar, DisplayTexts) {
    EXPECT_EQ(pretty(0x1B00), "\u2303\u2325\u21E7\u2318");
    EXPECT_EQ(pretty(0x100 | 0x1000), "\u2303\u2318") << "fixed order, not the order written";
    EXPECT_EQ(pretty(0), "");
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case keys[] = {{"space", "Space"}, {"tab", "Tab"},   {"return", "Return"}, {"esc", "Esc"},
                         {"left", "\u2190"}, {"right", "\u2192"}, {"up", "\u2191"},    {"down", "\u2193"},
                         {"t", "T"},         {"/", "/"},       {"`", "`"},           {"?", "?"}};
    for (const auto& k : keys) EXPECT_EQ(prettyKey(k.name), k.shown) << k.name;
}

TEST(ChordGrammar, KeyTableHasFiftyFourUniqueUsLayoutCodes) {
    const auto& table = keycodes();
    EXPECT_EQ(table.size(), 54u);
    std::set<std::uint32_t> codes;
    for (auto& [name, code] : table) {
        // insert reports false for a code already seen. Two names on one code would leave keyName
        // unable to return both.
        EXPECT_TRUE(codes.insert(code).second) << name;
        EXPECT_EQ(keyName(code), name);
    }
    EXPECT_EQ(table.at("a"), 0u);
    EXPECT_EQ(table.at("9"), 25u);
    EXPECT_EQ(table.at("`"), 50u);
    EXPECT_EQ(table.at("down"), 125u);
    EXPECT_FALSE(keyName(53 + 1000));
}
