#include "Platform/graphics/Font.h"

#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <tuple>
#include <pango/pangocairo.h>
#include <vector>

#include "Platform/graphics/FontLibrary.h"

#include "Platform/graphics/TextLayout.h"

namespace vorn {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

int fcWeightFor(Font::Weight w) {
    switch (w) {
    case Font::Weight::ultraLight: return FC_WEIGHT_EXTRALIGHT;
    case Font::Weight::thin: return FC_WEIGHT_THIN;
    case Font::Weight::light: return FC_WEIGHT_LIGHT;
    case Font::Weight::regular: return FC_WEIGHT_REGULAR;
    case Font::Weight::medium: return FC_WEIGHT_MEDIUM;
    case Font::Weight::semibold: return FC_WEIGHT_SEMIBOLD;
    case Font::Weight::bold: return FC_WEIGHT_BOLD;
    case Font::Weight::heavy: return FC_WEIGHT_EXTRABOLD;
    case Font::Weight::black: return FC_WEIGHT_BLACK;
    }
    return FC_WEIGHT_REGULAR;
}

Font::Weight weightForFc(int fc) {
    if (fc <= FC_WEIGHT_THIN) return Font::Weight::thin;
    if (fc <= FC_WEIGHT_EXTRALIGHT) return Font::Weight::ultraLight;
    if (fc <= FC_WEIGHT_LIGHT) return Font::Weight::light;
    if (fc < FC_WEIGHT_MEDIUM) return Font::Weight::regular;
    if (fc < FC_WEIGHT_SEMIBOLD) return Font::Weight::medium;
    if (fc < FC_WEIGHT_BOLD) return Font::Weight::semibold;
    if (fc < FC_WEIGHT_EXTRABOLD) return Font::Weight::bold;
    if (fc < FC_WEIGHT_BLACK) return Font::Weight::heavy;
    return Font::Weight::black;
}

// The weight a PostScript style suffix names ("Antonio-Bold" → bold).
Font::Weight weightFromStyle(const std::string& style) {
    static const std::vector<std::pair<std::string, Font::Weight>> names = {
        {"ultralight", Font::Weight::ultraLight}, {"extralight", Font::Weight::ultraLight}, {"thin", Font::Weight::thin},
        {"light", Font::Weight::light}, {"medium", Font::Weight::medium}, {"semibold", Font::Weight::semibold},
        {"demibold", Font::Weight::semibold}, {"extrabold", Font::Weight::heavy}, {"heavy", Font::Weight::heavy},
        {"black", Font::Weight::black}, {"bold", Font::Weight::bold}};
    std::string s = lower(style);
    for (const auto& [n, w] : names)
        if (s.find(n) != std::string::npos) return w;
    return Font::Weight::regular;
}

// Close installed stand-ins for the faces the chrome names. Matched on the lower-cased name with
// spaces removed, by prefix.
struct Substitute {
    const char* prefix;
    const char* family;
    int width;
};
const Substitute kSubstitutes[] = {
    {"avenirnextcondensed", "DejaVu Sans", FC_WIDTH_CONDENSED},
    {"avenirnext", "DejaVu Sans", FC_WIDTH_NORMAL},
    {"dseg7", "DSEG7 Classic", FC_WIDTH_NORMAL},
    {"helvetica", "DejaVu Sans", FC_WIDTH_NORMAL},
    {"sfpro", "DejaVu Sans", FC_WIDTH_NORMAL},
    {".applesystemuifont", "DejaVu Sans", FC_WIDTH_NORMAL},
    {"sfmono", "DejaVu Sans Mono", FC_WIDTH_NORMAL},
    {"menlo", "DejaVu Sans Mono", FC_WIDTH_NORMAL},
    {"monaco", "DejaVu Sans Mono", FC_WIDTH_NORMAL},
    {"meslolgs", "DejaVu Sans Mono", FC_WIDTH_NORMAL},
};

std::string squeezed(const std::string& name) {
    std::string out;
    for (char c : lower(name))
        if (c != ' ') out += c;
    return out;
}

std::string fcString(FcPattern* p, const char* object) {
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, object, 0, &v) == FcResultMatch && v) return reinterpret_cast<const char*>(v);
    return {};
}

int fcInt(FcPattern* p, const char* object, int fallback) {
    int v = 0;
    if (FcPatternGetInteger(p, object, 0, &v) == FcResultMatch) return v;
    double d = 0;
    if (FcPatternGetDouble(p, object, 0, &d) == FcResultMatch) return static_cast<int>(d);
    return fallback;
}

std::mutex& fcMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

struct FontResolver {
    static Font fromPattern(FcPattern* p, double size, bool substitute) {
        Font f;
        f.family_ = fcString(p, FC_FAMILY);
        f.postScriptName_ = fcString(p, FC_POSTSCRIPT_NAME);
        f.fcWeight_ = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
        f.fcWidth_ = fcInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
        f.fcSlant_ = fcInt(p, FC_SLANT, FC_SLANT_ROMAN);
        f.weight_ = weightForFc(f.fcWeight_);
        // Character-cell faces are fixed pitch too; dual-width faces (wide CJK cells) are not.
        f.monospaced_ = fcInt(p, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO;
        f.size_ = size;
        f.substitute_ = substitute;
        return f;
    }

    // The installed face whose `object` equals `value`, nearest to the weight and width (upright
    // faces first); nothing when no face matches.
    static std::optional<Font> pick(const char* object, const std::string& value, int fcWeight, int fcWidth, double size,
                                    bool substitute) {
        std::lock_guard lock(fcMutex());
        FontLibrary::registerProjectFonts();
        // Lookups repeat constantly (every text layer, every label): answers are kept per question.
        static std::map<std::tuple<std::string, std::string, int, int>, std::optional<Font>> cache;
        auto key = std::make_tuple(std::string(object), value, fcWeight, fcWidth);
        if (auto it = cache.find(key); it != cache.end()) {
            if (!it->second) return std::nullopt;
            Font f = *it->second;
            f.size_ = size;
            f.substitute_ = substitute;
            return f;
        }
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, object, reinterpret_cast<const FcChar8*>(value.c_str()));
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_SPACING, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        std::optional<Font> found;
        if (set && set->nfont > 0) {
            FcPattern* best = nullptr;
            int bestScore = INT32_MAX;
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* c = set->fonts[i];
                int score = std::abs(fcInt(c, FC_WEIGHT, 80) - fcWeight) + std::abs(fcInt(c, FC_WIDTH, 100) - fcWidth) * 2 +
                            (fcInt(c, FC_SLANT, 0) != FC_SLANT_ROMAN ? 1000 : 0);
                if (score < bestScore) { bestScore = score; best = c; }
            }
            if (best) found = fromPattern(best, size, substitute);
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        cache[key] = found;
        return found;
    }
};

namespace {
bool validSize(double size) { return std::isfinite(size) && size > 0; }

std::optional<Font> substituteFor(const std::string& name, Font::Weight weight, double size) {
    std::string key = squeezed(name);
    for (const Substitute& s : kSubstitutes)
        if (key.rfind(s.prefix, 0) == 0) return FontResolver::pick(FC_FAMILY, s.family, fcWeightFor(weight), s.width, size, true);
    return std::nullopt;
}
}  // namespace

std::optional<Font> Font::named(const std::string& name, double size) {
    if (!validSize(size) || name.empty()) return std::nullopt;
    if (auto f = FontResolver::pick(FC_POSTSCRIPT_NAME, name, FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL, size, false)) return f;
    if (auto f = FontResolver::pick(FC_FULLNAME, name, FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL, size, false)) return f;
    if (auto f = FontResolver::pick(FC_FAMILY, name, FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL, size, false)) return f;
    auto dash = name.find('-');
    Weight w = dash == std::string::npos ? Weight::regular : weightFromStyle(name.substr(dash + 1));
    return substituteFor(name, w, size);
}

std::optional<Font> Font::family(const std::string& familyName, double size, Weight weight) {
    if (!validSize(size) || familyName.empty()) return std::nullopt;
    if (auto f = FontResolver::pick(FC_FAMILY, familyName, fcWeightFor(weight), FC_WIDTH_NORMAL, size, false)) return f;
    return substituteFor(familyName, weight, size);
}

Font Font::system(double size, Weight weight) {
    if (!validSize(size)) size = 12;
    if (auto f = FontResolver::pick(FC_FAMILY, "DejaVu Sans", fcWeightFor(weight), FC_WIDTH_NORMAL, size, false)) return *f;
    Font f;  // the defaults name DejaVu Sans; Pango falls back further on its own
    f.size_ = size;
    return f;
}

Font Font::monospacedSystem(double size, Weight weight) {
    if (!validSize(size)) size = 12;
    if (auto f = FontResolver::pick(FC_FAMILY, "DejaVu Sans Mono", fcWeightFor(weight), FC_WIDTH_NORMAL, size, false)) return *f;
    return system(size, weight);
}

Font Font::monospacedDigitSystem(double size, Weight weight) {
    // DejaVu Sans has tabular digits already.
    return system(size, weight);
}

Font Font::withSize(double size) const {
    Font f = *this;
    if (validSize(size)) f.size_ = size;
    return f;
}

Font Font::italic() const {
    Font f = *this;
    f.fcSlant_ = FC_SLANT_ITALIC;
    return f;
}

bool Font::isItalic() const { return fcSlant_ == FC_SLANT_ITALIC || fcSlant_ == FC_SLANT_OBLIQUE; }

std::string Font::pangoDescription() const {
    // Every text laid out asks for its font's description, and printing one (its size through the
    // C library's locale-aware formatting) cost a readout more than shaping its few glyphs: each
    // font is described once.
    static std::mutex m;
    static std::map<std::tuple<std::string, int, int, int, double>, std::string> described;
    const bool keep = std::isfinite(size_);  // a size that is no number would not order the keys
    auto key = std::make_tuple(family_, fcWeight_, fcWidth_, fcSlant_, keep ? size_ : 0.0);
    if (keep) {
        std::lock_guard lock(m);
        if (auto it = described.find(key); it != described.end()) return it->second;
    }
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family_.c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(FcWeightToOpenType(fcWeight_)));
    PangoStretch stretch = PANGO_STRETCH_NORMAL;
    if (fcWidth_ <= FC_WIDTH_EXTRACONDENSED) stretch = PANGO_STRETCH_EXTRA_CONDENSED;
    else if (fcWidth_ <= FC_WIDTH_CONDENSED) stretch = PANGO_STRETCH_CONDENSED;
    else if (fcWidth_ <= FC_WIDTH_SEMICONDENSED) stretch = PANGO_STRETCH_SEMI_CONDENSED;
    else if (fcWidth_ >= FC_WIDTH_EXPANDED) stretch = PANGO_STRETCH_EXPANDED;
    pango_font_description_set_stretch(d, stretch);
    pango_font_description_set_style(d, fcSlant_ == FC_SLANT_ITALIC ? PANGO_STYLE_ITALIC
                                        : fcSlant_ == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, size_ * PANGO_SCALE);
    char* s = pango_font_description_to_string(d);
    std::string out = s;
    g_free(s);
    pango_font_description_free(d);
    if (!keep) return out;
    std::lock_guard lock(m);
    // Bounded by the fonts the program uses; a size animated smoothly could make many.
    if (described.size() > 4096) described.clear();
    described.emplace(std::move(key), out);
    return out;
}

FontMetrics Font::metrics() const {
    static std::mutex m;
    static std::map<std::string, FontMetrics> cache;
    std::string key = pangoDescription();
    {
        std::lock_guard lock(m);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    FontMetrics fm = TextLayout::metricsOf(*this);
    std::lock_guard lock(m);
    cache[key] = fm;
    return fm;
}

}  // namespace vorn

// Fontconfig keeps what it parsed from its configuration files for the life of the process, which
// the leak checker of sanitizer builds reports as leaks; so does the HEVC encoder libheif loads with
// its plug-ins (x265 keeps one allocation of its own past the encoder's release). The hook is only read
// by that checker; it lives here so that every program that can reach these libraries carries it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libx265.so\n"; }
