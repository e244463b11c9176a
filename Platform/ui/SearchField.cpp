/*
 * Adds a magnifier, a clear glyph and a select-all state to the plain text field, which still does
 * the editing and draws the text. The selection is a single flag, not a range: selectText() sets
 * it, and the next key, click or loss of focus drops it. Keys and clicks are looked at here first
 * and then handed to TextField, unless they only emptied the field.
 */
#include "Platform/ui/SearchField.h"

#include <algorithm>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Window.h"

namespace vorn {

namespace {

// The text sits between the magnifier and the clear glyph.
class SearchFieldCell : public TextFieldCell {
public:
    // Keeps 22 points on the left and 20 on the right: a field 200 wide leaves 158 for text, and
    // one narrower than 42 gets width 0, not a negative one.
    CGRect drawingRect(const CGRect& bounds) const override {
        return CGRect(bounds.minX() + 22, bounds.minY(), std::max(0.0, bounds.width() - 22 - 20), bounds.height());
    }
};

}  // namespace

SearchField::SearchField(CGRect frame) : TextField(frame) {
    cell = std::make_shared<SearchFieldCell>();
    isBordered = false;
    drawsBackground = false;
    font = Font::system(12);
}

// The flag is set after the focus change because resignFirstResponder() clears it. An empty field
// gets focus but no selection.
void SearchField::selectText() {
    if (auto* w = window()) w->makeFirstResponder(this);
    selectedAll_ = !value_.empty();
    setNeedsDisplay();
}

// With bounds of 200 by 22 at the origin the glyph is 14 square at x 182, y 4.
CGRect SearchField::cancelRect() const {
    if (value_.empty()) return {};
    const CGRect b = bounds();
    const double side = std::min(14.0, b.height());
    return CGRect(b.maxX() - side - 4, b.midY() - side / 2, side, side);
}

void SearchField::keyDown(const Event& e) {
    if (selectedAll_) {
        selectedAll_ = false;
        const std::string command = commandForKey(e);
        // The cast matters: bytes from 0x80 up, as in UTF-8 text, would be negative in a signed
        // char and fail the test against 0x20.
        const bool types = command.empty() && !e.characters.empty() &&
                           !(e.modifierFlags & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) &&
                           static_cast<unsigned char>(e.characters[0]) >= 0x20 && e.characters[0] != 0x7f;
        if (types || command == "deleteBackward:" || command == "deleteForward:") {
            setStringValue("");
            if (delegate) delegate->controlTextDidChange(*this);
            // Delete has done its work by emptying the field; a typed character goes on to
            // TextField, which now starts from an empty value.
            if (!types) return;
        }
    }
    TextField::keyDown(e);
    if (sendsSearchStringImmediately && commandForKey(e).empty()) sendAction();
}

void SearchField::mouseDown(const Event& e) {
    const CGRect cancel = cancelRect();
    // The glyph reacts 3 points beyond its edge on each side.
    if (!cancel.isNull() && cancel.insetBy(-3, -3).contains(convertFromWindow(e.locationInWindow))) {
        selectedAll_ = false;
        setStringValue("");
        if (delegate) delegate->controlTextDidChange(*this);
        sendAction();
        return;
    }
    if (auto* w = window(); w && w->firstResponder() != this) w->makeFirstResponder(this);
    selectedAll_ = false;
    TextField::mouseDown(e);
}

bool SearchField::resignFirstResponder() {
    selectedAll_ = false;
    return TextField::resignFirstResponder();
}

void SearchField::draw(GraphicsContext& ctx, const CGRect& dirty) {
    const CGRect b = bounds();
    const double radius = std::min(8.0, b.height() / 2);
    ctx.setFillColor(backgroundColor);
    ctx.fill(Path::roundedRect(b, radius));
    ctx.setStrokeColor(textColor.withAlpha(0.3));
    ctx.setLineWidth(1);
    if (auto inner = b.insetBy(0.5, 0.5); !inner.isNull()) ctx.stroke(Path::roundedRect(inner, radius));
    const double glyph = std::min(13.0, b.height() - 4);
    (void)SystemSymbols::draw(ctx, "magnifyingglass", CGRect(b.minX() + 6, b.midY() - glyph / 2, glyph, glyph),
                              textColor.withAlpha(0.55));
    // Painted before TextField::draw() so that the highlight lies under the text.
    if (selectedAll_) {
        ctx.setFillColor(Color::rgb(0.2, 0.45, 0.9, 0.35));
        ctx.fill(Path::rect(cell->titleRect(b).insetBy(0, 3)));
    }
    TextField::draw(ctx, dirty);
    if (const CGRect cancel = cancelRect(); !cancel.isNull()) {
        ctx.setFillColor(textColor.withAlpha(0.35));
        ctx.fill(Path::ellipse(cancel));
        (void)SystemSymbols::draw(ctx, "xmark", cancel.insetBy(3.5, 3.5), backgroundColor.withAlpha(1));
    }
}

}  // namespace vorn
