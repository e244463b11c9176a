#pragma once
// A colour of the info cards named in the theme's words (ground, text, primary, band-or-alert, accent
// k, amber) with an opacity; the application turns it into the current palette's colour.
namespace vorn {

struct CardTint {
    enum class Kind { ground, panel, text, primary, band, alert, accent, amber };
    Kind kind = Kind::text;
    int accent = 0;
    double alpha = 1;

    static CardTint of(Kind kind, double alpha = 1) { return {kind, 0, alpha}; }
    static CardTint accentAt(int k, double alpha = 1) { return {Kind::accent, k, alpha}; }
    friend bool operator==(const CardTint&, const CardTint&) = default;
};

}  // namespace vorn
