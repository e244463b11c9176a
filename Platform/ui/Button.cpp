/*
 * Turns presses, key equivalents and calls from code into one click path, and paints the result.
 * mouseDown arms the button, mouseUp fires it, and performKeyEquivalent goes straight to the
 * click; these paths meet in performClick, which updates the state before it sends the action.
 * Drawing reads the same state and the pressed flag, so nothing is cached between paints.
 */
#include "Platform/ui/Button.h"

#include <algorithm>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"

namespace vorn {

Button::Button(CGRect frame) : Control(frame) {}

std::shared_ptr<Button> Button::withTitle(std::string t, Action a) {
    auto b = std::make_shared<Button>();
    b->title = std::move(t);
    b->action = std::move(a);
    return b;
}

std::shared_ptr<Button> Button::checkbox(std::string t, Action a) {
    auto b = withTitle(std::move(t), std::move(a));
    b->buttonType = ButtonType::switchButton;
    return b;
}

// A disabled button neither changes state nor sends its action. The state is settled before
// sendAction, so the action reads the new value.
void Button::performClick() {
    if (!isEnabled()) return;
    switch (buttonType) {
    case ButtonType::switchButton:
    case ButtonType::toggle:
    case ButtonType::pushOnPushOff:
        state = state == ControlState::on ? ControlState::off : ControlState::on;
        break;
    // Clicking a radio button that is on leaves it on; turning its neighbours off is not done
    // here.
    case ButtonType::radio:
        state = ControlState::on;
        break;
    default:
        break;
    }
    setNeedsDisplay();
    sendAction();
}

void Button::mouseDown(const Event&) {
    if (isEnabled()) pressed_ = true;
}

void Button::mouseUp(const Event& e) {
    bool wasPressed = pressed_;
    // Cleared before the click, so an action that asks isHighlighted sees the button released.
    pressed_ = false;
    if (!wasPressed) return;
    // Released outside the button: no click.
    if (bounds().contains(convertFromWindow(e.locationInWindow))) performClick();
}

bool Button::performKeyEquivalent(const Event& e) {
    if (keyEquivalent.empty() || !isEnabled() || isHiddenOrHasHiddenAncestor()) return View::performKeyEquivalent(e);
    // Other modifier bits are dropped, then the rest must match exactly: with a Command mask,
    // Command+Shift does not trigger it.
    uint64_t mods = e.modifierFlags & (NSEventModifierFlagCommand | NSEventModifierFlagOption | NSEventModifierFlagControl | NSEventModifierFlagShift);
    bool keyMatches = e.charactersIgnoringModifiers == keyEquivalent ||
                      (keyEquivalent == "\r" && (e.keyCode == KeyCode::returnKey || e.keyCode == KeyCode::keypadEnter)) ||
                      (keyEquivalent == "\x1b" && e.keyCode == KeyCode::escape);
    if (keyMatches && mods == keyEquivalentModifierMask) {
        performClick();
        return true;
    }
    return View::performKeyEquivalent(e);
}

void Button::draw(GraphicsContext& ctx, const CGRect&) {
    CGRect b = bounds();
    TextAttributes attrs{font, isEnabled() ? textColor : textColor.withAlpha(0.4)};
    AttributedString text = attributedTitle ? *attributedTitle : AttributedString(title, attrs);
    if (buttonType == ButtonType::switchButton || buttonType == ButtonType::radio) {
        double side = std::min(14.0, b.height());
        CGRect box(b.minX() + 1, b.midY() - side / 2, side, side);
        Path shape;
        if (buttonType == ButtonType::radio) shape.addEllipse(box);
        else shape.addRoundedRect(box, 3);
        ctx.setFillColor(state == ControlState::on ? Color::rgb(0.2, 0.45, 0.9) : Color::white());
        ctx.fill(shape);
        ctx.setStrokeColor(Color::rgb(0.5, 0.5, 0.5));
        ctx.setLineWidth(1);
        ctx.stroke(shape);
        // In a button 100 wide starting at 0, the 14-point box spans 1 to 15, and the text runs
        // from 21 for 79 points.
        if (!imageOnly) drawText(ctx, text, CGRect(box.maxX() + 6, b.minY(), std::max(0.0, b.maxX() - box.maxX() - 6), b.height()), {});
        return;
    }
    if (isBordered) {
        Path body;
        // The half-point inset keeps the 1-point outline inside the bounds; bounds too small for
        // it are used whole.
        body.addRoundedRect(b.insetBy(0.5, 0.5).isNull() ? b : b.insetBy(0.5, 0.5), 5);
        ctx.setFillColor(isHighlighted() || state == ControlState::on ? Color::rgb(0.78, 0.78, 0.8) : Color::white());
        ctx.fill(body);
        ctx.setStrokeColor(Color::rgb(0.6, 0.6, 0.6));
        ctx.setLineWidth(1);
        ctx.stroke(body);
    }
    if (image) {
        CGSize s{image->size().width, image->size().height};
        CGRect r(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height);
        if (imageOnly || title.empty()) {
            ctx.draw(*image, r);
            return;
        }
    }
    TextLayout::Options options;
    options.alignment = alignment == TextAlignment::natural ? TextAlignment::center : alignment;
    options.truncation = TextTruncation::end;
    CGRect area = b;
    // A width of 100 with an indent of -20 leaves 80; zero or positive indents change nothing.
    if (titleTailIndent < 0) area.size.width = std::max(0.0, area.width() + titleTailIndent);
    drawText(ctx, text, area, options);
}

}  // namespace vorn
