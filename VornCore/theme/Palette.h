#pragma once
// A named set of ten colours that everything the chrome and the tiles draw comes from, and the
// built-in palettes of the two theme families with the rules that name and find them.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/theme/SRGBColour.h"
#include "VornCore/theme/ThemeFamily.h"

namespace vorn {

struct Palette {
    std::string name;
    SRGBColour ground;   // deepest background; the dark ink
    SRGBColour panel;    // fill of panels and tiles
    SRGBColour text;     // default text colour; the light ink
    SRGBColour primary;  // main chrome colour
    SRGBColour band;     // second chrome colour
    std::vector<SRGBColour> accents;
    SRGBColour alert;
    ThemeFamily family = ThemeFamily::dovar;

    // The name for a VORN palette; "<family>/<name>" for any other ("DASH/Scanner Red").
    std::string qualifiedName() const;

    // The VORN family in menu order: Horizon, Classic, Steel, Ember, Nebula, Glacier, Slate, Coral, Amber.
    static const std::vector<Palette>& all();
    // The DASH family: Scanner Red alone.
    static const std::vector<Palette>& dash();
    static const Palette& amber();
    static const Palette& scannerRed();
    // Older lower-case identifiers from earlier configurations, each to a VORN palette's name.
    static const std::map<std::string, std::string>& legacyNames();

    // The built-ins of a family, in the order of all() followed by dash().
    static std::vector<Palette> inFamily(ThemeFamily family);
    // The built-in palette a text names (plain, legacy or qualified name), or nothing.
    static std::optional<Palette> find(std::string_view name);

    friend bool operator==(const Palette&, const Palette&) = default;
};

}  // namespace vorn
