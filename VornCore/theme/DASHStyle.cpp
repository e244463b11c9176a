/*
 * Reduces colours and text to what the skin can show: buttonColour and ink decide by thresholds on
 * the raw components, while segmentText prepares a read-out and ghostText derives the eights
 * behind it, cluster by cluster.
 */
#include "VornCore/theme/DASHStyle.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::DASHStyle {

SRGBColour buttonColour(const SRGBColour& c) {
    // Blue must exceed both others, so a grey never counts as blue: 0.7 grey falls through to
    // yellow, 0.5 grey to orange.
    if (c.b > c.r && c.b > c.g) return buttonBlue;
    if (c.r > 0.6 && c.g < 0.35) return red;
    if (c.r > 0.6 && c.g > 0.6) return buttonYellow;
    return buttonOrange;
}

SRGBColour ink(const SRGBColour& c) {
    double luma = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    return luma < 0.45 ? amber : c;
}

std::string segmentText(std::string_view text) {
    std::string mapped;
    const std::string upper = UnicodeText::upper(text);
    for (std::string_view ch : UnicodeText::graphemeClusters(upper)) {
        // A CR LF pair is one character made of ASCII; it is not a glyph the font shows.
        bool ascii = ch.size() == 1 || ch == "\r\n";
        char c = ch[0];
        // A letter with a combining accent is one cluster of several bytes, so it turns into a
        // single space.
        bool keep = ascii && ch.size() == 1 &&
                    ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == ':');
        mapped += keep ? c : ' ';
    }
    std::string halved;
    for (size_t i = 0; i < mapped.size(); ++i) {
        // Skipping the second space of each pair halves a run without collapsing it: four spaces
        // become two, and three also become two.
        if (mapped[i] == ' ' && i + 1 < mapped.size() && mapped[i + 1] == ' ') {
            halved += ' ';
            ++i;
        } else {
            halved += mapped[i];
        }
    }
    return std::string(UnicodeText::trimSpaces(halved));
}

std::string ghostText(std::string_view s) {
    std::string out;
    for (std::string_view ch : UnicodeText::graphemeClusters(s)) out += ch == " " ? " " : "8";
    return out;
}

}  // namespace vorn::DASHStyle
