/*
 * Draws a titled card of keys and descriptions. The constructor takes the layout from
 * cardGeometry, sizes the view to it and copies the theme's colours; draw then paints from these
 * stored values, first the ground, header strip and border, then the texts on top.
 */
#include "Vorn/input/KeyCardView.h"

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {
constexpr double kCornerRadius = 14;
constexpr double kBorderWidth = 3;
constexpr double kHeaderRadius = 11;


// Changes the letters a to z alone, so the bytes of a multi-byte UTF-8 character such as the
// middle dot pass through unchanged.
std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// A rectangle whose two top corners are rounded.
Path topRounded(const CGRect& r, double radius) {
    Path p;
    // The view is flipped, so minY is the top edge: the path climbs the left side, the first arc
    // turns it into the top edge and the second turns it down the right side.
    p.moveTo({r.minX(), r.maxY()});
    p.lineTo({r.minX(), r.minY() + radius});
    p.addArc({r.minX() + radius, r.minY() + radius}, radius, M_PI, 1.5 * M_PI, false);
    p.lineTo({r.maxX() - radius, r.minY()});
    p.addArc({r.maxX() - radius, r.minY() + radius}, radius, 1.5 * M_PI, 2 * M_PI, false);
    p.lineTo({r.maxX(), r.maxY()});
    p.closeSubpath();
    return p;
}
}  // namespace

// geometry_ counts entries_ after the argument has been moved into it, which relies on entries_
// being declared before geometry_.
KeyCardView::KeyCardView(std::string title, std::vector<Hotkeys::CardEntry> entries, std::size_t columns)
    : title_(std::move(title)), entries_(std::move(entries)), geometry_(Hotkeys::cardGeometry(entries_.size(), columns)) {
    setFrame(CGRect(0, 0, geometry_.width, geometry_.height));
    setWantsLayer(true);
    const Palette& palette = Theme::palette();
    ground_ = palette.ground;
    edge_ = Theme::alertActive ? palette.alert : palette.band;
    text_ = palette.text;
    accents_ = Theme::accents();
    // The desk driver reads a card as a person reads it: its title, then each key and what it does.
    static const bool readable = [] {
        TextsDriverCommand::addReader([](const View& view) -> std::optional<std::string> {
            const auto* card = dynamic_cast<const KeyCardView*>(&view);
            if (!card) return std::nullopt;
            std::string text = asciiUpper(card->title_);
            for (const auto& e : card->entries_) text += "\n" + e.key + " " + e.description;
            return text;
        });
        return true;
    }();
    (void)readable;
}

void KeyCardView::draw(GraphicsContext& ctx, const CGRect&) {
    CGRect whole(0, 0, geometry_.width, geometry_.height);
    ctx.saveGState();
    ctx.setFillColor(toColor(ground_.withAlpha(0.96)));
    ctx.fill(Path::roundedRect(whole, kCornerRadius));
    ctx.setFillColor(toColor(edge_));
    ctx.fill(topRounded(toCGRect(geometry_.header), kHeaderRadius));
    ctx.setStrokeColor(toColor(edge_));
    ctx.setLineWidth(kBorderWidth);
    // Insetting by half the line width, 1.5, keeps the whole 3-wide stroke inside the view's
    // bounds.
    ctx.stroke(Path::roundedRect(whole.insetBy(kBorderWidth / 2, kBorderWidth / 2), kCornerRadius));
    ctx.restoreGState();

    auto line = [&](const std::string& text, const Font& font, const SRGBColour& colour, const Rect& frame) {
        TextLayout::Options options;
        options.width = frame.w;
        options.truncation = TextTruncation::end;
        drawText(ctx, AttributedString(text, TextAttributes(font, toColor(colour))), toCGRect(frame), options);
    };
    line(asciiUpper(title_), Theme::display(16), ground_, geometry_.title);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // Slot i belongs to entry i. Its column picks the accent, repeating after four columns and
        // then wrapping to the number of accents: with three accents, column 3 gives 3 % 4 = 3 and
        // 3 % 3 = 0, the first accent again.
        const auto& slot = geometry_.slots[i];
        // A theme without accents draws the keys in the edge colour.
        SRGBColour key = accents_.empty() ? edge_ : accents_[(slot.column % 4) % accents_.size()];
        line(asciiUpper(entries_[i].key), Theme::display(13), key, slot.keyFrame);
        line(entries_[i].description, Font::system(12), text_.withAlpha(0.85), slot.descriptionFrame);
    }
}

}  // namespace vorn
