/*
 * Builds the built-in palettes of both families on first use and resolves a text to one of them.
 * The two lists are function-local statics, so the references handed out stay valid while the
 * program runs normally, whereas inFamily and find give copies. A text with a slash is looked up
 * inside the named family only. A plain text is first translated through the legacy table and then
 * searched in the VORN list before the DASH list. Both routes end in the same comparison, which
 * ignores letter case.
 */
#include "VornCore/theme/Palette.h"

#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
using C = SRGBColour;

// Every argument is positional and five colours share one type, so a swapped pair still compiles.
// The family defaults to dovar; a palette of another family has to pass its own, because inFamily
// and qualifiedName go by that field and not by the list it sits in.
Palette make(std::string name, C ground, C panel, C text, C primary, C band, std::vector<C> accents, C alert,
             ThemeFamily family = ThemeFamily::dovar) {
    return Palette{std::move(name), ground, panel, text, primary, band, std::move(accents), alert, family};
}

// The order is the menu order, and amber() takes the last element, so a palette added at the end
// would change what amber() returns.
std::vector<Palette> buildVorn() {
    std::vector<Palette> p;
    // The hue 13/24 lies in sector 3 of hsb (13/24 * 6 = 3.25), which gives red 0, green 0.75 and
    // blue 1.
    p.push_back(make("Horizon", C::bytes(5, 12, 20), C::bytes(14, 27, 42), C::bytes(224, 248, 255),
                     C::hsb(13.0 / 24.0, 1, 1), C::bytes(255, 158, 61),
                     {C::bytes(179, 157, 219), C::bytes(224, 122, 154), C::bytes(102, 224, 255), C::bytes(255, 158, 61)},
                     C::bytes(255, 74, 74)));
    p.push_back(make("Classic", C::bytes(0, 0, 0), C::bytes(20, 18, 28), C::bytes(255, 255, 255),
                     C::bytes(153, 204, 255), C::bytes(255, 153, 0),
                     {C::bytes(204, 153, 204), C::bytes(255, 204, 153), C::bytes(153, 153, 255), C::bytes(255, 204, 102)},
                     C::bytes(204, 68, 68)));
    p.push_back(make("Steel", C::bytes(3, 6, 12), C::bytes(16, 24, 40), C::bytes(230, 238, 252),
                     C::bytes(154, 184, 255), C::bytes(136, 153, 204),
                     {C::bytes(221, 136, 119), C::bytes(184, 196, 230), C::bytes(102, 119, 187), C::bytes(255, 170, 102)},
                     C::bytes(217, 64, 64)));
    p.push_back(make("Ember", C::bytes(4, 7, 15), C::bytes(11, 18, 32), C::bytes(234, 242, 255),
                     C::bytes(79, 163, 255), C::bytes(255, 126, 46),
                     {C::bytes(30, 144, 255), C::bytes(255, 184, 107), C::bytes(123, 211, 255), C::bytes(255, 126, 46)},
                     C::bytes(229, 57, 53)));
    p.push_back(make("Nebula", C::bytes(6, 4, 12), C::bytes(23, 18, 38), C::bytes(244, 234, 255),
                     C::bytes(159, 176, 255), C::bytes(196, 142, 224),
                     {C::bytes(241, 183, 126), C::bytes(232, 177, 216), C::bytes(124, 143, 255), C::bytes(215, 169, 240)},
                     C::bytes(224, 69, 60)));
    p.push_back(make("Glacier", C::bytes(4, 9, 13), C::bytes(12, 28, 38), C::bytes(216, 242, 251),
                     C::bytes(143, 210, 236), C::bytes(127, 178, 205),
                     {C::bytes(63, 168, 160), C::bytes(191, 228, 238), C::bytes(60, 110, 165), C::bytes(159, 212, 232)},
                     C::bytes(214, 69, 65)));
    p.push_back(make("Slate", C::bytes(5, 6, 10), C::bytes(35, 42, 58), C::bytes(221, 228, 240),
                     C::bytes(41, 184, 232), C::bytes(90, 100, 120),
                     {C::bytes(41, 184, 232), C::bytes(139, 147, 168), C::bytes(57, 65, 90), C::bytes(195, 59, 44)},
                     C::bytes(208, 52, 42)));
    p.push_back(make("Coral", C::bytes(0, 0, 0), C::bytes(21, 25, 33), C::bytes(228, 232, 242),
                     C::bytes(248, 96, 80), C::bytes(158, 164, 188),
                     {C::bytes(184, 192, 208), C::bytes(131, 120, 135), C::bytes(75, 83, 100), C::bytes(248, 96, 80)},
                     C::bytes(176, 30, 60)));
    p.push_back(make("Amber", C::bytes(11, 7, 2), C::bytes(28, 19, 6), C::bytes(255, 198, 92),
                     C::bytes(255, 176, 0), C::bytes(201, 138, 30),
                     {C::bytes(255, 176, 0), C::bytes(217, 130, 43), C::bytes(138, 90, 28), C::bytes(255, 217, 138)},
                     C::bytes(255, 77, 31)));
    return p;
}

// scannerRed() takes the first element, so this list must keep Scanner Red in front and never be
// empty.
std::vector<Palette> buildDash() {
    return {make("Scanner Red", C::bytes(6, 6, 7), C::bytes(20, 20, 22), C::bytes(230, 225, 214),
                 C::bytes(210, 37, 22), C::bytes(25, 25, 27),
                 {C::bytes(191, 87, 32), C::bytes(160, 14, 56), C::bytes(230, 225, 214), C::bytes(47, 107, 46)},
                 C::bytes(190, 15, 21), ThemeFamily::dash)};
}

// The result points into the list, so it is valid only as long as the list is. Null means no
// match, and the first of several equal names wins.
const Palette* firstNamed(const std::vector<Palette>& list, std::string_view name) {
    for (const auto& p : list)
        if (UnicodeText::equalIgnoringCase(p.name, name)) return &p;
    return nullptr;
}
}  // namespace

// DASH names carry their family so that a stored name tells find which family to search; VORN
// names stay plain.
std::string Palette::qualifiedName() const {
    if (family == ThemeFamily::dovar) return name;
    return std::string(rawValue(family)) + "/" + name;
}

const std::vector<Palette>& Palette::all() {
    // Initialised once, on the first call, and safely so when several threads call at the same
    // time.
    static const std::vector<Palette> list = buildVorn();
    return list;
}

const std::vector<Palette>& Palette::dash() {
    static const std::vector<Palette> list = buildDash();
    return list;
}

const Palette& Palette::amber() { return all().back(); }

const Palette& Palette::scannerRed() { return dash().front(); }

// Keys must be lower case, because find lowers the text before looking it up. The values must
// match a palette name in all(), or the old identifier would resolve to nothing.
const std::map<std::string, std::string>& Palette::legacyNames() {
    static const std::map<std::string, std::string> table{
        {"skyline", "Horizon"},   {"classic-gold", "Classic"}, {"gunmetal", "Steel"},
        {"ember-blue", "Ember"},  {"slate-cyan", "Slate"},     {"polar", "Glacier"},
        {"nebula-violet", "Nebula"}, {"reef", "Coral"},
    };
    return table;
}

// Filters by each palette's own family field and returns copies, so callers may change or keep the
// result freely. A family without built-ins gives an empty vector.
std::vector<Palette> Palette::inFamily(ThemeFamily family) {
    std::vector<Palette> out;
    for (const auto* list : {&all(), &dash()})
        for (const auto& p : *list)
            if (p.family == family) out.push_back(p);
    return out;
}

std::optional<Palette> Palette::find(std::string_view name) {
    std::string_view trimmed = UnicodeText::trimSpaces(name);
    // The first slash decides the route: from here on there is no fallback to the plain search,
    // and legacy names are not translated. "DASH/ scanner red" has the blank after its slash
    // trimmed and then matches Scanner Red.
    if (auto slash = trimmed.find('/'); slash != std::string_view::npos) {
        // The family text is taken as it stands: a blank before the slash names no family.
        auto family = ThemeFamilies::named(trimmed.substr(0, slash));
        if (!family) return std::nullopt;
        std::string_view wanted = UnicodeText::trimSpaces(trimmed.substr(slash + 1));
        // members is a local copy, so the match is returned by value before the vector is
        // destroyed.
        auto members = inFamily(*family);
        if (const auto* p = firstNamed(members, wanted)) return *p;
        return std::nullopt;
    }
    std::string wanted(trimmed);
    const auto& legacy = legacyNames();
    // "Reef" is lowered to "reef" and becomes "Coral"; a text that is not in the table keeps its
    // own spelling for the search below.
    if (auto it = legacy.find(UnicodeText::lower(wanted)); it != legacy.end()) wanted = it->second;
    // VORN goes first, so a plain name present in both families would mean the VORN palette.
    if (const auto* p = firstNamed(all(), wanted)) return *p;
    if (const auto* p = firstNamed(dash(), wanted)) return *p;
    return std::nullopt;
}

}  // namespace vorn
