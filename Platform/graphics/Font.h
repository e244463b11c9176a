#pragma once
// A font in the manner of NSFont: found by PostScript, full or family name among the installed fonts
// (fontconfig), at a size in points. Names of the chrome's display faces that are not installed are
// answered by a close installed face, marked as a substitute; any other unknown name finds nothing.
#include <optional>
#include <string>

namespace vorn {

struct FontMetrics {
    double ascender = 0;   // above the baseline, positive
    double descender = 0;  // below the baseline, negative like NSFont.descender
    double leading = 0;
    double capHeight = 0;
    double xHeight = 0;
    double lineHeight() const { return ascender - descender + leading; }
};

class Font {
public:
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

    // "DSEG7Classic-Bold", "DejaVu Sans Bold", "DejaVu Sans"… Nothing when neither the name nor a
    // known stand-in for it is installed, or the size is not a positive finite number.
    static std::optional<Font> named(const std::string& name, double size);
    // A face of `family` at the nearest weight (a descriptor naming family and weight trait).
    static std::optional<Font> family(const std::string& family, double size, Weight weight);
    static Font system(double size, Weight weight = Weight::regular);
    static Font monospacedSystem(double size, Weight weight = Weight::regular);
    static Font monospacedDigitSystem(double size, Weight weight = Weight::regular);

    double pointSize() const { return size_; }
    const std::string& familyName() const { return family_; }
    // The PostScript name of the face actually used.
    const std::string& fontName() const { return postScriptName_; }
    Weight weight() const { return weight_; }
    // True for a fixed-pitch face (every glyph one advance), the monospace trait of the face.
    bool isMonospaced() const { return monospaced_; }
    // True when the name asked for is not installed and a close face stands in for it.
    bool isSubstitute() const { return substitute_; }
    Font withSize(double size) const;
    // The same face slanted: the family's italic where it has one, else the face leaned by the text
    // engine (the trait of a font descriptor asking for italic).
    Font italic() const;
    bool isItalic() const;

    FontMetrics metrics() const;
    // A Pango font description string for this face and size (sizes in user-space units).
    std::string pangoDescription() const;

    friend bool operator==(const Font&, const Font&) = default;

private:
    std::string family_ = "DejaVu Sans";
    std::string postScriptName_ = "DejaVuSans";
    Weight weight_ = Weight::regular;
    int fcWeight_ = 80;
    int fcWidth_ = 100;
    int fcSlant_ = 0;
    double size_ = 12;
    bool substitute_ = false;
    bool monospaced_ = false;
    friend struct FontResolver;
};

}  // namespace vorn
