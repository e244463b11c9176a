#pragma once
// The application-wide styling state every view reads when it draws: the current palette, the
// chrome sizes from the configuration, the look switches, and the rules that turn a fill into a
// readable ink or link colour. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TimingFunction.h"
#include "VornCore/theme/Palette.h"

namespace vorn {

struct VornConfig;

struct Theme {
    static inline const std::string paletteDidChange = "vorn.paletteDidChange";
    static inline const std::string plainDidChange = "vorn.plainDidChange";

    // The current palette: on first use the one the user default "theme" names, Coral when none.
    static const Palette& palette();
    // Stores the qualified name under "theme", logs the contrast findings, and posts paletteDidChange
    // when the qualified name changed. Runs on every assignment, also of the palette in force.
    static void setPalette(const Palette& palette);

    static inline double gapsInner = 9;
    static inline double gapsOuter = 18;
    static inline double sideRailWidth = 150;
    static inline double barHeight = 36;
    static inline bool plain = false;
    static inline bool cassette = false;
    static inline bool alertActive = false;
    static inline double alertPulseStart = 0;  // media time every alert pulse starts at

    // Takes the theme settings of the resolved configuration: the palette it names (when one is known
    // by that name), the chrome sizes and the look switches.
    static void absorb(const VornConfig& config);

    // The next palette of the current family, wrapping to the first.
    static void next();
    // Switches family, restoring the palette last used there ("theme.last.<family>").
    static void setFamily(ThemeFamily family);

    // The palette's accents, or the red-alert colours while the alert is on.
    static std::vector<SRGBColour> accents();
    // accents()[n] counted round the list; a negative n counts back from the end.
    static SRGBColour accent(int n);
    // The text colour for a fill: DASH amber in the DASH family, else the palette's ground or text.
    static SRGBColour ink(const SRGBColour& fill);
    // The palette's own accent that reads best on the fill at AA, else ink(fill).
    static SRGBColour link(const SRGBColour& fill);

    // Fonts, looked up by name on every call, each chain ending at a system font.
    static Font display(double size);
    static Font segment(double size);
    static Font legend(double size);
    static Font buttonLegend(double size);

    // Easing of the overlay window's path animations.
    static TimingFunction easeOutQuint() { return TimingFunction(0.23, 1.0, 0.32, 1.0); }
    // The alert pulse for `layer`, beginning at media time `start`; returned, not added.
    static std::shared_ptr<Animation> pulse(double start, const Layer& layer);
    // A new cassette-look overlay: scan lines and a vignette, above its siblings.
    static std::shared_ptr<Layer> crtOverlay();
    // Sizes such an overlay to `rect`; shown only while the cassette look is on.
    static void layoutCRT(Layer& overlay, const CGRect& rect);
    // The text restyled for the cassette look (monospaced faces); unchanged otherwise.
    static AttributedString crt(const AttributedString& text);

    // Forgets the current palette so that the next use reads the user default again (tests).
    static void resetForTesting();
};

}  // namespace vorn
