/*
 * Keeps text as UTF-8 bytes with one selection, and shows it through a cached RichTextLayout that
 * counts in UTF-16 units. Typing, pasting, deleting and dropping meet in replace(), which records
 * undo and drops the layout; didChangeText() then asks for a redraw, rechecks spelling if that is
 * on and calls onChange. Selections are in bytes, while layout hits, word ranges and misspelt
 * ranges are in UTF-16 units, so the mouse, drop and drawing code convert between them. As a
 * TextField's editor, the view offers commands to commandHook first and, with isFieldEditor set,
 * refuses Return and Tab.
 */
#include "Platform/ui/TextView.h"

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/ubrk.h>
#include <unicode/unistr.h>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/RichText.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TextField.h"

namespace vorn {

namespace {

// Back to the start of a UTF-8 character.
std::size_t charStart(const std::string& s, std::size_t pos) {
    // Positions past the end become the size. In "a€" (1 + 3 bytes) position 3 is inside the € and
    // goes back to 1.
    pos = std::min(pos, s.size());
    while (pos > 0 && pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

// The text as laid out: control characters become blanks of one UTF-16 unit (so offsets stay),
// a carriage return takes no room, and line feeds split paragraphs.
std::vector<std::string> displayParagraphs(const std::string& text) {
    // There is one paragraph from the start, so empty text still has a line to lay out, and "a\n"
    // gives two: "a" and an empty one.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out.emplace_back();
        } else if (c == '\r') {
            out.back() += "\u200B";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out.back() += "\u2003";
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Control characters U+0080 to U+009F take two bytes in UTF-8 but one UTF-16 unit. One
            // blank stands for both bytes, so the second is skipped.
            out.back() += "\u2003";
            ++i;
        } else {
            out.back() += text[i];
        }
    }
    return out;
}

}  // namespace

TextView::TextView(CGRect frame) : View(frame) { registeredDraggedTypes = {PasteboardType::string}; }

TextView::~TextView() = default;

Font TextView::effectiveFont() const { return font.value_or(Font::system(13)); }

void TextView::setString(std::string text) {
    // Loading text doesn't go through didChangeText(), so onChange stays silent and no spelling
    // check runs. The caret goes to the end.
    text_ = std::move(text);
    selection_ = {text_.size(), 0};
    layout_.reset();
    setNeedsDisplay();
}

void TextView::setSelectedRange(Range range) {
    const std::size_t start = charStart(text_, std::min(range.location, text_.size()));
    const std::size_t end = charStart(text_, std::min(range.location + range.length, text_.size()));
    // The old range is kept for comparison, so setting the same selection again doesn't take the
    // selection pasteboard over once more. A bare caret leaves that pasteboard as it is.
    const Range was = selection_;
    selection_ = {start, end >= start ? end - start : 0};
    // Selected text is offered to other programs (on X, as the PRIMARY selection).
    if (selection_.length > 0 && selection_ != was) {
        Pasteboard& primary = Pasteboard::selection();
        primary.clearContents();
        primary.setString(text_.substr(selection_.location, selection_.length));
    }
    setNeedsDisplay();
}

void TextView::replace(Range range, const std::string& with) {
    // The edit copies the whole text and the selection before anything changes, and again
    // afterwards, so undo and redo simply put a copy back. The range must start within the text,
    // or std::string::replace throws. Replacing {1, 2} of "abcd" with "X" gives "aXd" with the
    // caret at 2.
    Edit edit{text_, selection_, {}, {}};
    text_.replace(range.location, range.length, with);
    selection_ = {range.location + with.size(), 0};
    edit.after = text_;
    edit.afterSelection = selection_;
    if (allowsUndo) {
        undo_.push_back(std::move(edit));
        // A new edit starts from the present text, so the undone edits no longer follow from it
        // and are dropped.
        redo_.clear();
    }
    layout_.reset();
    didChangeText();
}

void TextView::insertText(const std::string& text) {
    if (!isEditable) return;
    // Empty text still goes through when something is selected: the delete commands remove a
    // selection by inserting "".
    if (text.empty() && selection_.length == 0) return;
    replace(selection_, text);
}

void TextView::selectAll() { setSelectedRange({0, text_.size()}); }

void TextView::copy() {
    if (selection_.length == 0) return;
    Pasteboard::general().clearContents();
    Pasteboard::general().setString(text_.substr(selection_.location, selection_.length));
}

void TextView::cut() {
    if (selection_.length == 0 || !isEditable) return;
    // The copy comes first, since replace() removes the text and collapses the selection that
    // copy() reads.
    copy();
    replace(selection_, "");
}

void TextView::paste() { pasteAsPlainText(); }

void TextView::pasteAsPlainText() {
    // An empty pasteboard has to stop here: insertText("") would delete the selection.
    if (const auto text = Pasteboard::general().string(); text && !text->empty()) insertText(*text);
}

void TextView::undo() {
    if (undo_.empty()) return;
    Edit edit = std::move(undo_.back());
    undo_.pop_back();
    // The text is copied out of the edit, not moved, because the edit goes on to the redo stack
    // and must stay whole. replace() isn't used here, as it would record a new edit and clear that
    // stack.
    text_ = edit.before;
    selection_ = edit.selection;
    redo_.push_back(std::move(edit));
    layout_.reset();
    didChangeText();
}

void TextView::redo() {
    if (redo_.empty()) return;
    Edit edit = std::move(redo_.back());
    redo_.pop_back();
    text_ = edit.after;
    selection_ = edit.afterSelection;
    undo_.push_back(std::move(edit));
    layout_.reset();
    didChangeText();
}

void TextView::didChangeText() {
    setNeedsDisplay();
    // Spelling is checked before onChange, so the callback finds misspelled_ up to date with the
    // new text.
    if (checking.continuousSpelling) checkSpelling();
    if (onChange) onChange();
}

void TextView::checkSpelling() {
    auto found = SpellChecker::shared().misspelledRanges(text_, spellCheckerDocumentTag());
    // The filter is given the ranges found, and what it returns is what gets underlined. draw()
    // hands these ranges straight to the layout, so they count UTF-16 units.
    misspelled_ = spellResultsFilter ? spellResultsFilter(std::move(found)) : std::move(found);
    setNeedsDisplay();
}

void TextView::clearSpellingState() {
    misspelled_.clear();
    setNeedsDisplay();
}

bool TextView::isMisspelledAt(std::int32_t offset) const {
    for (const auto& r : misspelled_)
        if (offset >= r.location && offset < r.location + r.length) return true;
    return false;
}

std::optional<std::int32_t> TextView::characterIndexAt(CGPoint point) {
    // The layout knows nothing of the container's offset in the view, so it is taken off the point
    // first.
    const CGPoint origin = textContainerOrigin();
    auto at = textLayout().characterAt(CGPoint{point.x - origin.x, point.y - origin.y});
    if (!at) return std::nullopt;
    return static_cast<std::int32_t>(*at);
}

SpellChecker::Range TextView::wordRangeAt(std::int32_t offset) const {
    // Offsets in and out are UTF-16 units, hence the conversion. The string is declared before the
    // iterator, which reads it and must not outlive it.
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text_);
    if (offset < 0 || offset >= u.length()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getUS(), status));
    if (U_FAILURE(status)) return {};
    words->setText(u);
    // The status of a boundary tells what the text before it was: a word of letters, or not.
    const std::int32_t end = words->following(offset);
    // The status belongs to the boundary just found, so it is read before previous() moves the
    // iterator. In "3 cats" offset 3 ends at 6 and starts at 2, giving {2, 4}; offset 0 is a
    // number, ranks below UBRK_WORD_LETTER and gives an empty range.
    const std::int32_t kind = words->getRuleStatus();
    const std::int32_t start = words->previous();
    if (end == icu::BreakIterator::DONE || start == icu::BreakIterator::DONE || kind < UBRK_WORD_LETTER) return {};
    return {start, end - start};
}

std::string TextView::commandForKey(const Event& e) {
    const std::string command = TextField::commandForKey(e);
    // Return with Option or Control asks for a real line break, which doCommand() inserts even in
    // a field editor.
    if (command == "insertNewline:" && (e.modifierFlags & (NSEventModifierFlagOption | NSEventModifierFlagControl)))
        return "insertNewlineIgnoringFieldEditor:";
    return command;
}

void TextView::keyDown(const Event& e) {
    if (const std::string command = commandForKey(e); !command.empty()) {
        doCommand(command);
        return;
    }
    // Command and Control combinations that aren't editing commands go to the base view, so their
    // characters are not typed into the text.
    if (e.modifierFlags & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) {
        View::keyDown(e);
        return;
    }
    if (!e.characters.empty()) insertText(e.characters);
}

bool TextView::doCommand(const std::string& selector) {
    // The hook comes before the view's own handling; a TextField sets it to ask its delegate, and
    // true from there ends the command.
    if (commandHook && commandHook(selector)) return true;
    const std::size_t caret = selection_.location + selection_.length;
    if (selector == "insertNewline:") {
        // A field editor ends the edit on Return; the field decides what that means.
        if (isFieldEditor) return false;
        insertText("\n");
        return true;
    }
    if (selector == "insertLineBreak:" || selector == "insertNewlineIgnoringFieldEditor:") {
        insertText("\n");
        return true;
    }
    if (selector == "insertTab:") {
        if (isFieldEditor) return false;
        insertText("\t");
        return true;
    }
    if (selector == "cancelOperation:" || selector == "insertBacktab:") return false;
    if (selector == "deleteBackward:") {
        if (selection_.length > 0) insertText("");
        else if (selection_.location > 0) {
            const std::size_t from = TextField::graphemeBoundary(text_, selection_.location, true);
            replace({from, selection_.location - from}, "");
        }
        return true;
    }
    if (selector == "deleteForward:") {
        if (selection_.length > 0) insertText("");
        else if (selection_.location < text_.size()) {
            const std::size_t to = TextField::graphemeBoundary(text_, selection_.location, false);
            replace({selection_.location, to - selection_.location}, "");
        }
        return true;
    }
    if (selector == "moveLeft:") {
        // With a selection the caret goes to its start; without one it moves a whole grapheme. At
        // the start of the text graphemeBoundary() answers 0, so no test is needed.
        setSelectedRange({selection_.length ? selection_.location : TextField::graphemeBoundary(text_, selection_.location, true), 0});
        return true;
    }
    if (selector == "moveRight:") {
        setSelectedRange({selection_.length ? caret : TextField::graphemeBoundary(text_, caret, false), 0});
        return true;
    }
    if (selector == "moveUp:" || selector == "moveToBeginningOfDocument:") {
        setSelectedRange({0, 0});
        return true;
    }
    if (selector == "moveDown:" || selector == "moveToEndOfDocument:") {
        setSelectedRange({text_.size(), 0});
        return true;
    }
    // The comma runs the call and then answers true, so these commands count as handled even when
    // there was nothing to do, such as undo with an empty stack.
    if (selector == "selectAll:") return selectAll(), true;
    if (selector == "copy:") return copy(), true;
    if (selector == "cut:") return cut(), true;
    if (selector == "paste:") return paste(), true;
    if (selector == "pasteAsPlainText:") return pasteAsPlainText(), true;
    if (selector == "undo:") return undo(), true;
    if (selector == "redo:") return redo(), true;
    return View::doCommand(selector);
}

void TextView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    const auto hit = textLayout().characterAt(p);
    if (!hit) {
        // A click that hits no character puts the caret at the end of the text.
        setSelectedRange({text_.size(), 0});
        return;
    }
    // UTF-16 offset back to bytes.
    std::int32_t units = 0;
    std::size_t i = 0;
    while (i < text_.size() && units < *hit) {
        // The lead byte gives both sizes: 4-byte characters take two UTF-16 units and shorter ones
        // take one. In "é😀a" a hit at unit 3 passes 2 and then 4 bytes, so the caret lands at byte
        // 6, before the "a".
        const auto c = static_cast<unsigned char>(text_[i]);
        units += c >= 0xF0 ? 2 : 1;
        i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    }
    setSelectedRange({i, 0});
}

// The reference holds only until an edit drops the layout or a new width rebuilds it, so callers
// ask for it again after a change.
RichTextLayout& TextView::textLayout() {
    // The container's offset is taken off on both sides: bounds 200 wide with an offset of 5 leave
    // 190. A very narrow view still lays out at width 1.
    const double width = std::max(1.0, bounds().width() - 2 * textContainerOrigin().x);
    if (!layout_ || layoutWidth_ != width) {
        std::vector<RichParagraph> paragraphs;
        const Color colour = textColor.value_or(Color::black());
        for (auto& line : displayParagraphs(text_)) {
            RichParagraph p;
            p.runs.push_back(RichRun{std::move(line), effectiveFont(), false, colour, 0, std::nullopt, std::nullopt});
            paragraphs.push_back(std::move(p));
        }
        layout_ = std::make_unique<RichTextLayout>(std::move(paragraphs), width);
        layoutWidth_ = width;
    }
    return *layout_;
}

// Empty text reports no width but keeps the height of its one empty paragraph.
CGRect TextView::usedRect() { return CGRect(0, 0, text_.empty() ? 0 : textLayout().width(), textLayout().height()); }

std::optional<CGRect> TextView::characterRect(std::int32_t offset) {
    const auto rects = textLayout().rects(offset, 1);
    if (rects.empty()) return std::nullopt;
    return rects.front();
}

std::optional<CGRect> TextView::lineEndRect(std::int32_t offset) {
    // A line feed ends its paragraph: its one-unit range is the caret after that line's text.
    const auto rects = textLayout().rects(offset, 1);
    if (rects.empty()) return std::nullopt;
    const CGRect& last = rects.back();
    // A zero-width rectangle at the right edge of the last piece: one at x 10 and 30 wide gives a
    // caret at x 40.
    return CGRect(last.maxX(), last.minY(), 0, last.height());
}

void TextView::draw(GraphicsContext& ctx, const CGRect&) {
    if (drawsBackground) {
        ctx.setFillColor(backgroundColor);
        ctx.fill(bounds());
    }
    RichTextLayout& l = textLayout();
    ctx.saveGState();
    const CGPoint origin = textContainerOrigin();
    // Layout rectangles start at the container's origin, so the highlight, the text and the
    // underlines all draw in shifted coordinates until the state is restored.
    ctx.translateBy(origin.x, origin.y);
    if (selection_.length > 0) {
        std::int32_t start = 0, length = 0;
        std::int32_t units = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const auto c = static_cast<unsigned char>(text_[i]);
            // Continuation bytes are skipped so that each character counts once, by its lead byte.
            // In "é😀a" the byte selection {2, 4} becomes start 1 and length 2.
            if ((c & 0xC0) == 0x80) continue;
            if (i == selection_.location) start = units;
            if (i >= selection_.location && i < selection_.location + selection_.length) length += c >= 0xF0 ? 2 : 1;
            units += c >= 0xF0 ? 2 : 1;
        }
        if (selection_.location >= text_.size()) start = units;
        ctx.setFillColor(Color::rgb(0.7, 0.8, 1.0, 0.6));
        // A selection over several lines gives several rectangles, filled before the text so that
        // the letters stay on top.
        for (const CGRect& r : l.rects(start, length)) ctx.fill(r);
    }
    l.draw(ctx.cairo(), CGPoint(), 0, std::max(bounds().height(), l.height()));
    // Misspelt words: a dotted red line under each.
    ctx.setFillColor(Color::rgb(0.9, 0.15, 0.15));
    // The dots are 2 wide and 4 apart, and one that would pass the right edge is left out: a word
    // from x 0 to 11 gets dots at 0, 4 and 8.
    for (const auto& m : misspelled_)
        for (const CGRect& r : l.rects(m.location, m.length))
            for (double x = r.minX(); x + 2 <= r.maxX(); x += 4) ctx.fill(CGRect(x, r.maxY() - 2, 2, 2));
    ctx.restoreGState();
}

// Drops.

DragOperation TextView::draggingEntered(const DraggingInfo& info) {
    return isEditable && info.pasteboard.string().value_or("").size() ? DragOperation::copy : DragOperation::none;
}

bool TextView::performDragOperation(const DraggingInfo& info) {
    const auto text = info.pasteboard.string();
    // The text is checked again at the drop, and false tells the caller that nothing was inserted.
    if (!isEditable || !text || text->empty()) return false;
    insertDropped(*text, info.locationInWindow);
    return true;
}

void TextView::insertDropped(const std::string& text, CGPoint locationInWindow) {
    // The end of the text is the fallback, both for a drop that hits no character and for a unit
    // beyond the last one.
    std::size_t at = text_.size();
    if (auto unit = characterIndexAt(convertFromWindow(locationInWindow))) {
        // The layout counts UTF-16 units; the text is kept as UTF-8 bytes.
        std::int32_t units = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text_[i]);
            if ((c & 0xC0) == 0x80) continue;
            // The first character that starts at or after the hit unit is taken: in "aéb" unit 2
            // is the "b", at byte 3.
            if (units >= *unit) {
                at = i;
                break;
            }
            units += c >= 0xF0 ? 2 : 1;
        }
    }
    // The caret is set first, so the dropped text goes in at that place and doesn't replace what
    // was selected before.
    setSelectedRange({at, 0});
    insertText(text);
}

}  // namespace vorn
