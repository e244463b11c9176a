/*
 * Measures, places and draws the views of the ask thread. Sizes come from the inside out:
 * fittingSize asks a view how large it wants to be, a row adds its views up along its direction,
 * and a bubble puts insets around its column. Positions are set only by arrange, so after adding
 * or clearing views the outermost row or bubble has to be arranged again.
 */
#include "Vorn/ask/AskBubble.h"

#include <algorithm>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {

CGSize measure(const std::string& text, const Font& font, double maxWidth) {
    TextLayout line(AttributedString(text, TextAttributes(font)));
    if (line.size().width <= maxWidth) return line.size();
    TextLayout::Options o;
    o.width = maxWidth;
    o.wraps = true;
    TextLayout wrapped(AttributedString(text, TextAttributes(font)), o);
    return CGSize(maxWidth, wrapped.size().height);
}

}  // namespace

AskLabel::AskLabel(std::string text, Font font, Color color, double maxWidth)
    : text_(std::move(text)), font_(std::move(font)), color_(color), maxWidth_(maxWidth) {
    // The desk driver reads what the thread says as it reads a text field.
    static const bool readable = [] {
        // Runs with the first label only, through the static above; a reader per label would pile
        // up.
        TextsDriverCommand::addReader([](const View& view) -> std::optional<std::string> {
            if (const auto* label = dynamic_cast<const AskLabel*>(&view)) return label->text();
            return std::nullopt;
        });
        return true;
    }();
    (void)readable;
    // Measured once, which holds because text, font and limit have no setters.
    size_ = measure(text_, font_, maxWidth_);
    setFrameSize(size_);
}

void AskLabel::draw(GraphicsContext& ctx, const CGRect&) {
    TextLayout::Options o;
    // Keeps the wrapping width at 1 or more when the label has no width yet.
    o.width = std::max(bounds().width(), 1.0);
    o.wraps = true;
    drawText(ctx, AttributedString(text_, TextAttributes(font_, color_)), bounds(), o);
}

AskPillButton::AskPillButton(std::string title, bool filled, std::function<void()> action)
    : title_(std::move(title)), filled_(filled), act_(std::move(action)) {
    setWantsLayer(true);
    identifier = title_;
    auto& l = *layer();
    // Half of the fixed height of 28, which makes the ends round.
    l.cornerRadius = 14;
    l.borderColor = Color::white(1, 0.18);
    if (filled_) {
        l.backgroundColor = toColor(Theme::palette().primary);
        l.borderWidth = 0;
    } else {
        l.backgroundColor = Color::white(1, 0.06);
        l.borderWidth = 1;
    }
    setFrameSize(fitting());
}

// The text width is rounded up and gets 14 on either side: 61.2 gives 62 + 28 = 90. The font must
// stay the same as in draw, or the title no longer fits its pill.
CGSize AskPillButton::fitting() const {
    TextLayout t(AttributedString(title_, TextAttributes(Font::system(13, Font::Weight::semibold))));
    return CGSize(std::ceil(t.size().width) + 28, 28);
}

void AskPillButton::fire() {
    // The action often clears the bubble that holds this button: it runs from a copy, so what it
    // captured lives until it returns.
    const auto act = act_;
    if (act) act();
}

// The press is the button's own: it never drags the panel by its background.
void AskPillButton::mouseDown(const Event&) {}

void AskPillButton::mouseUp(const Event&) { fire(); }

void AskPillButton::draw(GraphicsContext& ctx, const CGRect&) {
    const Color ink = filled_ ? toColor(Theme::ink(Theme::palette().primary)) : Color::white();
    TextLayout::Options o;
    o.alignment = TextAlignment::center;
    drawText(ctx, AttributedString(title_, TextAttributes(Font::system(13, Font::Weight::semibold), ink)), bounds(), o);
}

// fitting is not part of View, so each kind is tried in turn. Another view counts with its present
// frame and needs that size set before it is added; a new kind that computes its size needs a line
// here.
CGSize fittingSize(const View& view) {
    if (auto* l = dynamic_cast<const AskLabel*>(&view)) return l->fitting();
    if (auto* b = dynamic_cast<const AskPillButton*>(&view)) return b->fitting();
    if (auto* r = dynamic_cast<const AskRow*>(&view)) return r->fitting();
    if (auto* b = dynamic_cast<const AskBubble*>(&view)) return b->fitting();
    return view.frame().size;
}

void AskRow::add(std::shared_ptr<View> view) {
    items_.push_back(view);
    addSubview(std::move(view));
}

// The views leave the view tree as well as the list; clearing the list alone would leave them on
// screen.
void AskRow::clear() {
    for (auto& v : items_) v->removeFromSuperview();
    items_.clear();
}

CGSize AskRow::fitting() const {
    double along = 0, across = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const CGSize s = fittingSize(*items_[i]);
        // Spacing goes between views, not around them: heights 20 and 28 with spacing 6 make 54.
        along += (i ? spacing_ : 0) + (vertical_ ? s.height : s.width);
        across = std::max(across, vertical_ ? s.width : s.height);
    }
    return vertical_ ? CGSize(across, along) : CGSize(along, across);
}

void AskRow::arrange() {
    const CGSize whole = fitting();
    setFrameSize(whole);
    double at = 0;
    for (auto& v : items_) {
        // A nested row or bubble places its own children here; the setFrame below only moves it as
        // a whole.
        if (auto* r = dynamic_cast<AskRow*>(v.get())) r->arrange();
        if (auto* b = dynamic_cast<AskBubble*>(v.get())) b->arrange();
        const CGSize s = fittingSize(*v);
        // With heights 20 and 28, spacing 6 and a total of 54, the first view lands at y 34 and
        // the second at 0.
        if (vertical_) {
            // Bottom-left origin: the first view sits at the top.
            v->setFrame(CGRect(0, whole.height - at - s.height, s.width, s.height));
            at += s.height + spacing_;
        } else {
            // In a row 28 high, a view 20 high sits at y 8 when aligned to the top and at 4 when
            // centred.
            const double y = alignTop_ ? whole.height - s.height : (whole.height - s.height) / 2;
            v->setFrame(CGRect(at, y, s.width, s.height));
            at += s.width + spacing_;
        }
    }
}

AskBubble::AskBubble(bool mine) {
    setWantsLayer(true);
    layer()->cornerRadius = 14;
    layer()->backgroundColor = Color::white(1, mine ? 0.10 : 0.04);
    column_ = std::make_shared<AskRow>(true, 6);
    addSubview(column_);
}

void AskBubble::add(std::shared_ptr<View> view) { column_->add(std::move(view)); }

void AskBubble::clear() { column_->clear(); }

CGSize AskBubble::fitting() const {
    const CGSize inner = column_->fitting();
    return CGSize(inner.width + 12 + 14, inner.height + 8 + 10);
}

void AskBubble::arrange() {
    column_->arrange();
    const CGSize whole = fitting();
    setFrameSize(whole);
    // The origin is at the bottom left, so 12 and 10 are the left and bottom insets; the 14 and 8
    // that fitting adds remain free at the right and top.
    column_->setFrameOrigin(CGPoint(12, 10));
}

}  // namespace vorn
