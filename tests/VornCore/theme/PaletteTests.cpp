/*
 * Pins down the built-in palettes and the ways to look one up. `Palette::all()` and
 * `Palette::dash()` are two separate lists, one for each theme family, and `Palette::find`
 * searches both by plain name, by family and name joined with a slash, or by a legacy identifier.
 * The tests check the order and colours of the lists first, then the lookup rules, and finally
 * that a qualified name leads back to its palette.
 */
#include <gtest/gtest.h>

#include <set>

#include "VornCore/theme/Palette.h"

namespace vorn {
namespace {

std::string found(const std::string& text) {
    auto p = Palette::find(text);
    return p ? p->name : "<none>";
}

TEST(PaletteTest, BuiltInListsInMenuOrder) {
    std::vector<std::string> names;
    for (const auto& p : Palette::all()) names.push_back(p.name);
    // The order matters as well as the names: other tests take palettes by index, such as
    // `all()[0]` for Horizon.
    EXPECT_EQ(names, (std::vector<std::string>{"Horizon", "Classic", "Steel", "Ember", "Nebula", "Glacier", "Slate",
                                               "Coral", "Amber"}));
    ASSERT_EQ(Palette::dash().size(), 1u);
    EXPECT_EQ(Palette::scannerRed().name, "Scanner Red");
    EXPECT_EQ(Palette::amber().name, "Amber");
    for (const auto& p : Palette::all()) {
        EXPECT_EQ(p.family, ThemeFamily::dovar);
        EXPECT_EQ(p.accents.size(), 4u) << p.name;
    }
    EXPECT_EQ(Palette::scannerRed().family, ThemeFamily::dash);
}

TEST(PaletteTest, ColoursAreTheTablesBytes) {
    const auto& horizon = Palette::all()[0];
    // Hue 195° lies between 180° and 240°, where green is (240 - 195) / 60 = 0.75. That is no
    // whole byte, so this colour is compared as fractions while the ground below can use `bytes`.
    EXPECT_EQ(horizon.primary, (SRGBColour{0, 0.75, 1, 1}));  // hue 195°, 191.25 of 255
    EXPECT_EQ(horizon.ground, SRGBColour::bytes(5, 12, 20));
    EXPECT_DOUBLE_EQ(Palette::scannerRed().alert.r, 190 / 255.0);
    // Repetitions that are part of the data.
    EXPECT_EQ(horizon.accents[3], horizon.band);
    EXPECT_EQ(found("Ember"), "Ember");
    EXPECT_EQ(Palette::find("Ember")->accents[3], Palette::find("Ember")->band);
    EXPECT_EQ(Palette::find("Slate")->accents[0], Palette::find("Slate")->primary);
    EXPECT_EQ(Palette::find("Coral")->accents[3], Palette::find("Coral")->primary);
    EXPECT_EQ(Palette::amber().accents[0], Palette::amber().primary);
    EXPECT_EQ(Palette::scannerRed().accents[2], Palette::scannerRed().text);
    // Both lists are walked so that the check for full opacity covers Scanner Red too, which
    // `all()` does not contain.
    for (const auto* list : {&Palette::all(), &Palette::dash()})
        for (const auto& p : *list)
            for (auto c : {p.ground, p.panel, p.text, p.primary, p.band, p.alert}) EXPECT_EQ(c.a, 1.0) << p.name;
}

TEST(PaletteTest, FindTable) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // With a slash, the part before it must name a family and the rest a palette of that family.
    // "dash/ scanner red" matches because the name is trimmed after the split; "VORN/Scanner Red"
    // fails because that palette belongs to the other family. A second slash, as in
    // "DASH/Scanner/Red", gives no match.
    const std::vector<Case> cases{
        {"Coral", "Coral"},
        {"coral", "Coral"},
        {" \tCORAL \t", "Coral"},
        {"\u00a0Coral\u2003", "Coral"},  // spaces of every kind
        {"Coral\n", "<none>"},           // a line break is not trimmed
        {"DASH/Scanner Red", "Scanner Red"},
        {"dash/ scanner red", "Scanner Red"},
        {"Scanner Red", "Scanner Red"},
        {"scanner red", "Scanner Red"},
        {"DASH /Scanner Red", "<none>"},  // the family text keeps its blank
        {"VORN/Scanner Red", "<none>"},
        {"DOVAR/amber", "Amber"},
        {"st/AMBER", "Amber"},
        {"VORN/Amber", "Amber"},
        {"vorn/Amber", "Amber"},
        {"reef", "Coral"},
        {"REEF", "Coral"},
        {"VORN/reef", "<none>"},  // legacy identifiers only as plain names
        {"", "<none>"},
        {"/", "<none>"},
        {"DASH/Scanner/Red", "<none>"},
        {"Nothing", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.text), c.expected) << "[" << c.text << "]";
}

TEST(PaletteTest, LegacyNamesMapToEightVornPalettes) {
    std::set<std::string> targets;
    for (const auto& [id, name] : Palette::legacyNames()) {
        // The mapped name must also be the exact name of the palette found, so a table entry that
        // points at a missing palette fails here.
        EXPECT_EQ(found(id), name);
        targets.insert(name);
    }
    EXPECT_EQ(Palette::legacyNames().size(), 8u);
    // The set drops duplicates, so eight targets for eight identifiers means that no two
    // identifiers share a palette. Of the nine names in `all()`, Amber is the one left without an
    // identifier.
    EXPECT_EQ(targets.size(), 8u);
    EXPECT_FALSE(targets.count("Amber"));
}

TEST(PaletteTest, FamiliesAndQualifiedNames) {
    auto vornList = Palette::inFamily(ThemeFamily::dovar);
    // The nine built-in palettes all belong to this family, and the filter keeps their order from
    // Horizon to Amber.
    ASSERT_EQ(vornList.size(), 9u);
    EXPECT_EQ(vornList.front().name, "Horizon");
    EXPECT_EQ(vornList.back().name, "Amber");
    EXPECT_EQ(Palette::inFamily(ThemeFamily::dash).size(), 1u);

    EXPECT_EQ(Palette::find("Coral")->qualifiedName(), "Coral");
    EXPECT_EQ(Palette::scannerRed().qualifiedName(), "DASH/Scanner Red");
    // Round trip: Coral is written without a prefix and Scanner Red with "DASH/", and `find` must
    // accept either form and return an equal palette.
    for (const auto* list : {&Palette::all(), &Palette::dash()})
        for (const auto& p : *list) EXPECT_EQ(Palette::find(p.qualifiedName()), p);
}

TEST(ThemeFamilyTest, RawValuesAndLenientNames) {
    // The enumerator is `dovar` but its raw value is "VORN". `fromRaw` wants that exact text, case
    // included, while `ThemeFamilies::named` ignores case and also knows "dovar" and "st"; neither
    // a leading blank nor an empty text is accepted.
    EXPECT_EQ(rawValue(ThemeFamily::dovar), "VORN");
    EXPECT_EQ(fromRaw<ThemeFamily>("DASH"), ThemeFamily::dash);
    EXPECT_EQ(fromRaw<ThemeFamily>("dash"), std::nullopt);
    EXPECT_EQ(ThemeFamilies::named("dovar"), ThemeFamily::dovar);
    EXPECT_EQ(ThemeFamilies::named("St"), ThemeFamily::dovar);
    EXPECT_EQ(ThemeFamilies::named("vorn"), ThemeFamily::dovar);
    EXPECT_EQ(ThemeFamilies::named("Dash"), ThemeFamily::dash);
    EXPECT_EQ(ThemeFamilies::named(" DASH"), std::nullopt);
    EXPECT_EQ(ThemeFamilies::named(""), std::nullopt);
}

}  // namespace
}  // namespace vorn
