#include "Vorn/theme/Theme.h"

namespace vorn {

// Each face is looked up by name on every call, falling back in order to a system font, so the
// chrome draws whether or not the display fonts are installed.
namespace {
std::optional<Font> firstNamed(std::initializer_list<const char*> names, double size) {
    for (const char* name : names)
        if (auto font = Font::named(name, size)) return font;
    return std::nullopt;
}
}  // namespace

Font Theme::display(double size) {
    if (auto f = firstNamed({"Antonio-Bold", "Antonio-Regular", "AvenirNextCondensed-Heavy"}, size)) return *f;
    return Font::system(size, Font::Weight::heavy);
}

Font Theme::segment(double size) {
    if (auto f = firstNamed({"DSEG7Classic-Bold", "DSEG7 Classic"}, size)) return *f;
    return Font::monospacedDigitSystem(size, Font::Weight::bold);
}

Font Theme::legend(double size) {
    if (auto f = firstNamed({"Michroma-Regular", "Michroma"}, size)) return *f;
    return display(size);
}

Font Theme::buttonLegend(double size) {
    if (auto f = Font::family("Orbitron", size, Font::Weight::black)) return *f;
    if (auto f = Font::named("Orbitron-Black", size)) return *f;
    return legend(size);
}

}  // namespace vorn
