/*
 * Builds the attributed strings and the track colour for a panel header; the default styles read
 * the Theme at the moment of the call, so a result kept across an alert or palette change keeps
 * its old colours.
 */
#include "Vorn/theme/DOVARHeader.h"

#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/theme/DOVARGeometry.h"

namespace vorn::DOVARHeader {

AttributedString info(const std::string& text) {
    return AttributedString(UnicodeText::upper(text),
                            TextAttributes{Theme::display(13), toColor(Theme::palette().text.withAlpha(0.75)), 1.1});
}

AttributedString title(const std::string& text) {
    return AttributedString(UnicodeText::upper(text), TextAttributes{Theme::display(17), toColor(Theme::accent(3)), 1.3});
}

SRGBColour track() {
    const auto& p = Theme::palette();
    return (Theme::alertActive ? p.alert : p.band).blended(0.45, p.ground);
}

AttributedString fittedTitle(const std::string& title, double width, double from, double floor, const Maker& make) {
    Maker maker = make ? make : Maker([from](const std::string& text, double size) {
        // Kerning shrinks with the size: fitted from 17 down to 12 it is 12 × 1.3 / 17 ≈ 0.92. A
        // `from` of 0 would divide by zero and gets 1.3.
        double kern = from != 0 ? size * 1.3 / from : 1.3;
        return AttributedString(text, TextAttributes{Theme::display(size), toColor(Theme::accent(3)), kern});
    });
    // Measuring uses the maker that also builds the result.
    auto fitted = DOVARGeometry::fitTitle(title, width, from, floor,
                                          [&](const std::string& text, double size) { return maker(text, size).width(); });
    return maker(fitted.text, fitted.size);
}

}  // namespace vorn::DOVARHeader
