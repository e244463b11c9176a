/*
 * Resolves styled text into fonts, colours and paragraphs ready for layout. paragraphs walks the
 * runs, cuts them at line breaks and builds each piece through run and style, which go to font and
 * colour for the concrete values. The theme is read at the time of the call, so results hold the
 * look of that moment and must be built again after a theme change.
 */
#include "Vorn/agenttile/StreamText.h"

#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/Utf16Text.h"

namespace vorn::StreamText {

namespace {

Font::Weight weight(Face::Weight w) {
    switch (w) {
        case Face::Weight::regular: return Font::Weight::regular;
        case Face::Weight::medium: return Font::Weight::medium;
        case Face::Weight::semibold: return Font::Weight::semibold;
        case Face::Weight::bold: return Font::Weight::bold;
    }
    return Font::Weight::regular;
}

RichRun run(std::string text, const StyledAttrs& a) {
    RichRun r;
    r.text = std::move(text);
    r.font = font(a.face);
    r.italic = a.face.italic;
    r.color = colour(a.colour);
    r.kern = a.kern;
    if (a.background) r.background = colour(*a.background);
    if (a.underline) r.underline = colour(*a.underline);
    return r;
}

// Without paragraph attributes the paragraph keeps its defaults. Table cells get a faint border of
// the first accent, and only header cells are filled.
void style(RichParagraph& p, const StyledAttrs& a) {
    if (!a.paragraph) return;
    p.headIndent = a.paragraph->headIndent;
    p.spacing = a.paragraph->spacing;
    p.lineSpacing = a.paragraph->lineSpacing;
    if (const auto& c = a.paragraph->cell) {
        RichCell cell;
        cell.row = c->row;
        cell.column = c->column;
        cell.columns = c->columns;
        cell.padding = c->padding;
        cell.border = colour(Tint::accentN(1, 0.35));
        if (c->header) cell.fill = colour(Tint::panel());
        p.cell = cell;
    }
}

}  // namespace

Font font(const Face& face) {
    // The cassette look sets every text in the monospaced face.
    if (Theme::cassette || face.kind == Face::Kind::code || face.kind == Face::Kind::mono)
        return Font::monospacedSystem(face.size, weight(face.weight));
    // The display face is chosen by size alone; the weight asked for is not passed on.
    if (face.kind == Face::Kind::display) return Theme::display(face.size);
    return Font::system(face.size, weight(face.weight));
}

Color colour(const Tint& tint) {
    const Palette& p = Theme::palette();
    SRGBColour c = p.text;
    switch (tint.role) {
        case Tint::Role::text: c = p.text; break;
        case Tint::Role::primary: c = p.primary; break;
        case Tint::Role::panel: c = p.panel; break;
        case Tint::Role::alert: c = p.alert; break;
        case Tint::Role::accent: c = Theme::accent(tint.accent); break;
        case Tint::Role::amber: c = TileDrawing::amber; break;
        case Tint::Role::inkOnAmber: c = Theme::ink(TileDrawing::amber); break;
    }
    return toColor(c.withAlpha(tint.alpha));
}

// A single run holding "a\n\nb" gives three paragraphs: "a", one with an empty run, and "b". A
// paragraph may also collect several runs, since only a line break starts a new one.
std::vector<RichParagraph> paragraphs(const StyledText& text) {
    std::vector<RichParagraph> out(1);
    bool styled = false;
    for (const StyledRun& r : text.runs()) {
        std::u16string_view rest = r.text;
        for (;;) {
            const std::size_t nl = rest.find(u'\n');
            // When no line break is left, `nl` is npos and substr takes all that remains.
            const std::u16string_view piece = rest.substr(0, nl);
            if (!piece.empty()) out.back().runs.push_back(run(Utf16Text::toUtf8(piece), r.attrs));
            // A paragraph takes the style of its first run; an empty one that of its line break.
            if (!styled && r.attrs.paragraph && (!piece.empty() || nl != std::u16string_view::npos)) {
                style(out.back(), r.attrs);
                styled = true;
            }
            if (nl == std::u16string_view::npos) break;
            // An empty paragraph keeps the face of its line break, for its height.
            if (out.back().runs.empty()) out.back().runs.push_back(run("", r.attrs));
            out.emplace_back();
            styled = false;
            rest = rest.substr(nl + 1);
        }
    }
    // Text that ends in a line break leaves an empty last paragraph. It borrows the attributes of
    // the run before it, which exists because each paragraph closed above has at least one run.
    if (out.back().runs.empty() && out.size() > 1) {
        RichRun empty = out[out.size() - 2].runs.back();
        empty.text.clear();
        out.back().runs.push_back(std::move(empty));
    }
    // Empty text gives no paragraphs, rather than the one blank paragraph the loop started with.
    if (text.empty()) out.clear();
    return out;
}

}  // namespace vorn::StreamText
