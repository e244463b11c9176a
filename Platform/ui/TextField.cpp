/*
 * Edits a line of text in one of two ways: in the field itself, with caret_ and anchor_ as byte
 * offsets into value_, or through a TextView that the cell hands out when the field becomes first
 * responder. Keys become selector commands, which the delegate may take first, or typed
 * characters. An edit made in the field ends in changed(), which tells the delegate; an editor's
 * onChange copies its text into value_ and then calls changed() as well. While editor_ is set, the
 * text and the selection live there, so the methods here forward to it. endEditor() brings the
 * text back before the delegate hears that editing ended.
 */
#include "Platform/ui/TextField.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"

namespace vorn {

// Grapheme boundaries (a user-perceived character: "é" as e + accent, flags, emoji sequences).
size_t TextField::graphemeBoundary(const std::string& s, size_t pos, bool before) {
    // Positions in and out are byte offsets, because the iterator runs over a UText opened on the
    // UTF-8 bytes. For "e" plus a combining accent (1 + 2 bytes), going back from 3 gives 0, so
    // one Delete removes both.
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, s.data(), int64_t(s.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(text);
        // Without an iterator the step is a single byte, held within 0 and the size.
        return before ? (pos ? pos - 1 : 0) : std::min(pos + 1, s.size());
    }
    it->setText(text, status);
    int32_t p = before ? it->preceding(int32_t(pos)) : it->following(int32_t(pos));
    utext_close(text);
    // DONE means there is no boundary on that side: going back from 0 stays at 0, and going
    // forward from the end stays at the end.
    if (p == icu::BreakIterator::DONE) return before ? 0 : s.size();
    return size_t(p);
}

namespace {

bool typesCharacters(const Event& e) {
    if (e.modifierFlags & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) return false;
    if (e.characters.empty()) return false;
    // Bytes are read as unsigned so that those of non-ASCII characters (0x80 and up) pass; as
    // signed chars they would be negative and count as control characters.
    for (unsigned char c : e.characters)
        if (c < 0x20 || c == 0x7f) return false;
    // Function keys arrive as private-use characters (U+F700…U+F8FF: EF 9C 80 … EF A3 BF).
    const auto& s = e.characters;
    if (s.size() >= 3 && (unsigned char)s[0] == 0xEF && (unsigned char)s[1] >= 0x9C && (unsigned char)s[1] <= 0xA3) return false;
    return true;
}

}  // namespace

TextView& TextFieldCell::setUpFieldEditorAttributes(TextView& editor) { return editor; }

void TextFieldCell::edit(const CGRect& frame, TextField& field, TextView& editor) {
    editor.setFrame(frame);
    editor.font = field.font;
    editor.textColor = field.textColor;
    // The editor is a subview over the field, so it must stay transparent for the field's own
    // background and placeholder to show through.
    editor.drawsBackground = false;
}

TextField::TextField(CGRect frame) : Control(frame) {}

void TextField::startEditor(std::shared_ptr<TextView> editor) {
    editor_ = std::move(editor);
    editor_->setString(value_);
    // The cell's set-up runs before edit(), so with the plain cell edit() has the last word on the
    // editor's font, colour and background.
    cell->setUpFieldEditorAttributes(*editor_);
    cell->edit(bounds(), *this, *editor_);
    // Both hooks hold a bare pointer to this field. endEditor() has to clear them before the
    // editor is let go, since the cell may keep the editor alive or lend it to another field.
    editor_->commandHook = [this](const std::string& selector) {
        return delegate && delegate->doCommandBySelector(*this, selector);
    };
    // value_ follows the editor at each change, so the delegate already reads the new text when
    // changed() calls it.
    editor_->onChange = [this] {
        value_ = editor_->string();
        changed();
    };
    addSubview(editor_);
}

void TextField::endEditor() {
    // Does nothing when the field is edited without an editor, so resignFirstResponder() and
    // endEditing() call it in both cases.
    if (!editor_) return;
    value_ = editor_->string();
    editor_->commandHook = nullptr;
    editor_->onChange = nullptr;
    // The editor is taken out only if it is still in this field; one that has since moved to
    // another view is left there.
    if (editor_->superview() == this) editor_->removeFromSuperview();
    editor_.reset();
}

std::shared_ptr<TextField> TextField::labelWithString(std::string text) {
    auto field = std::make_shared<TextField>();
    field->isEditable = false;
    field->isSelectable = false;
    field->isBordered = false;
    field->drawsBackground = false;
    field->setStringValue(std::move(text));
    return field;
}

std::shared_ptr<TextField> TextField::textFieldWithString(std::string text) {
    auto field = std::make_shared<TextField>();
    field->setStringValue(std::move(text));
    return field;
}

void TextField::setAttributedStringValue(AttributedString value) {
    // The plain text has to go first: setStringValue() clears attributed_, so styled text stored
    // before it would be lost.
    setStringValue(value.string());
    attributed_ = std::move(value);
    setNeedsDisplay();
}

void TextField::setStringValue(std::string value) {
    attributed_.reset();
    Control::setStringValue(std::move(value));
    caret_ = anchor_ = value_.size();
    if (editor_) {
        // onChange is lifted off while the editor takes the new text and then put back, so a value
        // set by code can't reach changed() through it as if it had been typed.
        const auto onChange = std::move(editor_->onChange);
        editor_->setString(value_);
        editor_->onChange = onChange;
    }
}

bool TextField::becomeFirstResponder() {
    // A field that is only selectable still accepts the focus but starts no editing, so the
    // delegate gets no begin call, and no end call later. The editing_ test keeps a second call
    // from starting the editor twice.
    if (isEditable && !editing_) {
        editing_ = true;
        movement_ = TextMovement::other;
        caret_ = anchor_ = value_.size();
        // With no cell, or a cell that offers no editor, editor_ stays empty and the keys edit
        // value_ directly.
        if (auto editor = cell ? cell->fieldEditor(*this) : nullptr) startEditor(std::move(editor));
        if (delegate) delegate->controlTextDidBeginEditing(*this);
    }
    return true;
}

bool TextField::resignFirstResponder() {
    if (editing_) {
        // The order matters to the delegate: the text is back in value_ and isEditing() is already
        // false when it hears that editing ended.
        endEditor();
        editing_ = false;
        if (delegate) delegate->controlTextDidEndEditing(*this);
    }
    return true;
}

std::pair<size_t, size_t> TextField::selectedRange() const {
    if (editor_) {
        const auto range = editor_->selectedRange();
        return {range.location, range.length};
    }
    // The caret may lie on either side of the anchor, so the two are sorted and held to the text:
    // anchor 5 and caret 2 give (2, 3).
    const size_t from = std::min({anchor_, caret_, value_.size()}), to = std::min(std::max(anchor_, caret_), value_.size());
    return {from, to - from};
}

void TextField::setSelectedRange(size_t location, size_t length) {
    if (editor_) {
        editor_->setSelectedRange({location, length});
        return;
    }
    // Ends inside a character move back to its start.
    auto onCharacter = [this](size_t at) {
        // UTF-8 continuation bytes look like 10xxxxxx, and the loop steps back over them. In "né"
        // (3 bytes) offset 2 is inside the é and becomes 1, so (2, 1) selects the whole é.
        at = std::min(at, value_.size());
        while (at > 0 && at < value_.size() && (static_cast<unsigned char>(value_[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    anchor_ = onCharacter(location);
    // The length is capped before the addition, so a very large one meaning "to the end" doesn't
    // wrap the sum.
    caret_ = onCharacter(location + std::min(length, value_.size()));
    if (caret_ < anchor_) caret_ = anchor_;
    setNeedsDisplay();
}

bool TextField::eraseSelection() {
    const auto [from, length] = selectedRange();
    // With an editor the selection belongs to the editor's text, so nothing is erased from value_
    // here.
    if (editor_ || length == 0) return false;
    value_.erase(from, length);
    caret_ = anchor_ = from;
    return true;
}

void TextField::endEditing(TextMovement movement) {
    if (!editing_) return;
    if (Window* w = window(); w && w->firstResponder() == this) {
        // The movement is stored before the focus is given up, because resignFirstResponder()
        // calls the delegate from inside makeFirstResponder() and the delegate reads
        // textMovement() there.
        movement_ = movement;
        w->makeFirstResponder(nullptr);
        // editing_ is false once resignFirstResponder() has run, and the delegate has been told;
        // going on would tell it twice. The steps below serve a field that is not the window's
        // first responder or did not resign.
        if (!editing_) return;
    }
    endEditor();
    editing_ = false;
    movement_ = movement;
    if (delegate) delegate->controlTextDidEndEditing(*this);
}

void TextField::changed() {
    // Styled text no longer matches once the value has changed, and draw() prefers it over value_,
    // so keeping it would show the old text.
    attributed_.reset();
    setNeedsDisplay();
    if (delegate) delegate->controlTextDidChange(*this);
}

void TextField::insertText(const std::string& text) {
    if (!isEditable || text.empty()) return;
    if (editor_) {
        editor_->insertText(text);
        return;
    }
    // A selection is erased first, which leaves the caret at its start. With "cd" selected in
    // "abcde", typing "X" gives "abXe" with the caret at 3.
    eraseSelection();
    caret_ = std::min(caret_, value_.size());
    value_.insert(caret_, text);
    caret_ += text.size();
    anchor_ = caret_;
    changed();
}

std::string TextField::commandForKey(const Event& e) {
    bool shift = e.modifierFlags & NSEventModifierFlagShift;
    switch (e.keyCode) {
    case KeyCode::returnKey:
    case KeyCode::keypadEnter: return "insertNewline:";
    case KeyCode::tab: return shift ? "insertBacktab:" : "insertTab:";
    case KeyCode::escape: return "cancelOperation:";
    case KeyCode::upArrow: return "moveUp:";
    case KeyCode::downArrow: return "moveDown:";
    case KeyCode::leftArrow: return "moveLeft:";
    case KeyCode::rightArrow: return "moveRight:";
    case KeyCode::deleteBackward: return "deleteBackward:";
    case KeyCode::deleteForward: return "deleteForward:";
    case KeyCode::home: return "moveToBeginningOfDocument:";
    case KeyCode::end: return "moveToEndOfDocument:";
    default: return "";
    }
}

void TextField::keyDown(const Event& e) {
    if (!isEditable && !isSelectable) {
        Control::keyDown(e);
        return;
    }
    if (editor_) {
        // Commands go through the field's doCommand() instead of straight to the editor, so a
        // Return that the editor refuses can still send the field's action.
        if (const std::string command = TextView::commandForKey(e); !command.empty()) doCommand(command);
        else editor_->keyDown(e);
        return;
    }
    std::string command = commandForKey(e);
    if (!command.empty()) {
        doCommand(command);
        return;
    }
    if (isEditable && typesCharacters(e)) {
        insertText(e.characters);
        return;
    }
    Control::keyDown(e);
}

bool TextField::doCommand(const std::string& selector) {
    if (editor_) {
        // The editor offers the command to the delegate first.
        if (editor_->doCommand(selector)) return true;
        // False from the editor means that neither the delegate nor the editor took the command. A
        // field editor refuses Return this way, and the field sends its action.
        if (selector == "insertNewline:") sendAction();
        return selector == "insertNewline:" || Control::doCommand(selector);
    }
    if (delegate && delegate->doCommandBySelector(*this, selector)) return true;
    if (selector == "insertNewline:") {
        // Return ends the line: the field sends its action.
        sendAction();
        return true;
    }
    // This must come before the anchor is collapsed below, or Delete would remove one character
    // beside the caret in place of the selection.
    if ((selector == "deleteBackward:" || selector == "deleteForward:") && isEditable && eraseSelection()) {
        changed();
        return true;
    }
    if (selector == "moveLeft:" || selector == "moveRight:") {
        // A selection collapses to the end the arrow points at.
        const auto [from, length] = selectedRange();
        if (length > 0) {
            caret_ = anchor_ = selector == "moveLeft:" ? from : from + length;
            setNeedsDisplay();
            return true;
        }
    }
    // From here on the commands work from the caret alone, so any selection is dropped.
    anchor_ = caret_;
    if (selector == "deleteBackward:") {
        if (isEditable && caret_ > 0) {
            size_t from = graphemeBoundary(value_, caret_, true);
            value_.erase(from, caret_ - from);
            caret_ = anchor_ = from;
            changed();
        }
        return true;
    }
    if (selector == "deleteForward:") {
        if (isEditable && caret_ < value_.size()) {
            size_t to = graphemeBoundary(value_, caret_, false);
            value_.erase(caret_, to - caret_);
            changed();
        }
        return true;
    }
    if (selector == "moveLeft:") {
        caret_ = caret_ ? graphemeBoundary(value_, caret_, true) : 0;
        anchor_ = caret_;
        return true;
    }
    if (selector == "moveRight:") {
        caret_ = caret_ < value_.size() ? graphemeBoundary(value_, caret_, false) : value_.size();
        anchor_ = caret_;
        return true;
    }
    // On a single line there is no line above or below, so Up and Down go to the start and the end
    // of the text.
    if (selector == "moveToBeginningOfDocument:" || selector == "moveUp:") {
        caret_ = 0;
        anchor_ = caret_;
        return true;
    }
    if (selector == "moveToEndOfDocument:" || selector == "moveDown:") {
        caret_ = value_.size();
        anchor_ = caret_;
        return true;
    }
    // Tab, Shift-Tab and Escape do nothing more in a lone field.
    return Control::doCommand(selector);
}

void TextField::mouseDown(const Event& e) {
    if (!isEditable && !isSelectable) Control::mouseDown(e);
}

void TextField::draw(GraphicsContext& ctx, const CGRect&) {
    CGRect b = bounds();
    if (drawsBackground) {
        ctx.setFillColor(backgroundColor);
        ctx.fill(b);
    }
    if (isBordered) {
        ctx.setStrokeColor(Color::rgb(0.6, 0.6, 0.6));
        ctx.setLineWidth(1);
        // A line of width 1 is centred on its path, so the half-unit inset keeps it inside the
        // bounds. A field too small for the inset gives a null rectangle and gets no border.
        if (auto inner = b.insetBy(0.5, 0.5); !inner.isNull()) ctx.stroke(inner);
    }
    CGRect textRect = cell ? cell->titleRect(b) : b.insetBy(2, 0);
    if (textRect.isNull()) return;
    TextLayout::Options options;
    options.alignment = alignment;
    options.truncation = lineBreak;
    if (editor_) {
        // The editor draws the text and the caret; an empty field shows its placeholder beneath them.
        if (value_.empty()) drawPlaceholder(ctx, textRect, options);
        return;
    }
    // The highlight is placed by measuring the text before the selection from the left edge, which
    // only holds when the text starts there; other alignments get none.
    if (const auto [from, length] = selectedRange(); editing_ && length > 0 &&
                                                      (alignment == TextAlignment::natural || alignment == TextAlignment::left)) {
        // The selection's highlight behind the text it covers.
        const TextAttributes plain{font, textColor};
        const double before = TextLayout(AttributedString(value_.substr(0, from), plain)).size().width;
        const double width = TextLayout(AttributedString(value_.substr(from, length), plain)).size().width;
        ctx.setFillColor(Color::rgb(0.25, 0.45, 0.85, 0.45));
        // The width is cut at the right edge of the text: in a rectangle 100 wide, with 80 before
        // the selection and 50 selected, 20 is filled.
        ctx.fill(CGRect(textRect.minX() + before, textRect.minY(), std::min(width, std::max(0.0, textRect.width() - before)),
                        textRect.height()));
    }
    if (attributed_ && !value_.empty()) {
        drawText(ctx, *attributed_, textRect, options);
    } else if (!value_.empty()) {
        drawText(ctx, AttributedString(value_, TextAttributes{font, textColor}), textRect, options);
    } else {
        drawPlaceholder(ctx, textRect, options);
    }
}

void TextField::drawPlaceholder(GraphicsContext& ctx, const CGRect& textRect, const TextLayout::Options& options) const {
    // A styled placeholder wins over the plain one, which is drawn in the field's own text colour
    // at 35% opacity.
    if (placeholderAttributedString) drawText(ctx, *placeholderAttributedString, textRect, options);
    else if (!placeholderString.empty())
        drawText(ctx, AttributedString(placeholderString, TextAttributes{font, textColor.withAlpha(0.35)}), textRect, options);
}

std::string TextField::shownPlaceholder() const {
    if (!value_.empty()) return {};
    return placeholderAttributedString ? placeholderAttributedString->string() : placeholderString;
}

}  // namespace vorn
