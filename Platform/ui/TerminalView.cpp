/*
 * Turns window events into calls on a TerminalEmulator and paints the emulator's cells back into
 * the view. Keys, pastes, mouse reports and fed output change terminal_ first; flush then carries
 * the resulting bytes and clipboard requests to the delegate, so a handler that makes the emulator
 * produce bytes has to end with it. Positions that must outlast scrolling (top_, the selection,
 * the drag anchor) are absolute line numbers, and subtracting scrolledOff() gives the emulator's
 * row, negative inside the scrollback. A press decides who owns the drag: knobGrab_,
 * reportedButton_ or dragAnchor_ remembers it until the release. Font and frame changes meet in
 * fitGrid, which resizes the emulator.
 */
#include "Platform/ui/TerminalView.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Platform/ui/Window.h"

namespace vorn {

namespace {

using Key = TerminalEmulator::Key;

// Command is not carried over; the handlers test for it themselves before they come here.
TerminalEmulator::Modifiers modifiersOf(const Event& e) {
    TerminalEmulator::Modifiers m;
    m.shift = e.modifierFlags & NSEventModifierFlagShift;
    m.alt = e.modifierFlags & NSEventModifierFlagOption;
    m.control = e.modifierFlags & NSEventModifierFlagControl;
    return m;
}

void offerSelection(const std::string& text) {
    // An empty text returns before the clear, so selecting blank cells leaves the earlier offer in
    // place.
    if (text.empty()) return;
    Pasteboard& primary = Pasteboard::selection();
    primary.clearContents();
    primary.setString(text);
}

// macOS virtual key codes of the keys the terminal types as sequences.
std::optional<std::pair<Key, int>> specialKey(uint16_t code) {
    // The second value is the function key's number and stays 0 for the other keys.
    switch (code) {
    case KeyCode::returnKey:
    case KeyCode::keypadEnter: return std::pair{Key::enter, 0};
    case KeyCode::tab: return std::pair{Key::tab, 0};
    case KeyCode::deleteBackward: return std::pair{Key::backspace, 0};
    case KeyCode::escape: return std::pair{Key::escape, 0};
    case KeyCode::upArrow: return std::pair{Key::up, 0};
    case KeyCode::downArrow: return std::pair{Key::down, 0};
    case KeyCode::leftArrow: return std::pair{Key::left, 0};
    case KeyCode::rightArrow: return std::pair{Key::right, 0};
    case KeyCode::home: return std::pair{Key::home, 0};
    case KeyCode::end: return std::pair{Key::end, 0};
    case KeyCode::deleteForward: return std::pair{Key::deleteForward, 0};
    case 114: return std::pair{Key::insert, 0};  // Help, where PC keyboards have Insert
    case 116: return std::pair{Key::pageUp, 0};
    case 121: return std::pair{Key::pageDown, 0};
    default: break;
    }
    // The order is what counts: a code's index plus one is its function key number, so 99 at index
    // 2 gives 3. The codes themselves do not ascend.
    static const uint16_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i)
        if (functionKeys[i] == code) return std::pair{Key::function, i + 1};
    // No value tells keyDown to type the event's characters instead.
    return std::nullopt;
}

// The code points of a UTF-8 text; a byte that starts no complete character is skipped.
std::vector<uint32_t> codePoints(std::string_view text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow: 0xC3 is at least 0xC0 but below
        // 0xE0, so one follows.
        const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Skips a stray continuation byte, and a lead byte whose sequence would run past the end.
        // The second test also keeps the reads of text[i + k] below inside the text.
        if ((c >= 0x80 && c < 0xC0) || i + extra >= text.size()) {
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits, then the loop adds six bits for each continuation
        // byte. For C3 A9 that is 3, then 3 * 64 + 0x29 = 233, which is U+00E9.
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
        for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

Color rgbColour(const TerminalEmulator::Rgb& c) { return Color::rgb255(c.r, c.g, c.b); }

// The scroller along the right edge: its width, and the strip of the view that takes its drags.
constexpr double kKnobWidth = 5;
constexpr double kScrollerHit = 12;
// A long scrollback would shrink a proportional knob to a sliver; this height keeps it large
// enough to take hold of.
constexpr double kMinKnob = 18;

}  // namespace

TerminalView::Mark TerminalView::Selection::first() const {
    return std::tie(anchor.line, anchor.column) <= std::tie(head.line, head.column) ? anchor : head;
}

TerminalView::Mark TerminalView::Selection::last() const {
    return std::tie(anchor.line, anchor.column) <= std::tie(head.line, head.column) ? head : anchor;
}

TerminalView::TerminalView(CGRect frame, std::optional<Font> font)
    : View(frame), font_(font.value_or(Font::monospacedSystem(12))) {
    // The desk driver reads what a terminal shows as it reads a text field.
    static const bool readable = [] {
        // The initialiser of a function-local static runs once, so the first terminal built adds
        // the reader and later ones do not add it again.
        TextsDriverCommand::addReader([](const View& view) -> std::optional<std::string> {
            if (const auto* terminal = dynamic_cast<const TerminalView*>(&view)) return terminal->shownText();
            return std::nullopt;
        });
        return true;
    }();
    (void)readable;
    // The initialiser list only stored the font; this call works out the faces and the cell and
    // fits the grid. The delegate is still null here, so the first grid size is not reported to it
    // and an owner has to ask columns() and rows().
    setFont(font_);
    // Moves without a button reach a program that asked for every move (mode 1003).
    addTrackingArea(std::make_shared<TrackingArea>(
        CGRect{}, TrackingOption::mouseMoved | TrackingOption::activeAlways | TrackingOption::inVisibleRect, this));
}

std::string TerminalView::shownText() const {
    // Turns the absolute top line into an emulator row: a top of 95 with 100 lines scrolled off
    // gives -5, five lines into the scrollback.
    const int firstRow = int(shownTop() - terminal_.scrolledOff());
    std::string text;
    for (int row = 0; row < terminal_.rows(); ++row) {
        if (row) text.push_back('\n');
        text += terminal_.rowText(firstRow + row);
    }
    return text;
}

void TerminalView::setFont(const Font& font) {
    font_ = font;
    // The family's bold, italic and bold italic faces; a face the family lacks is drawn upright or
    // regular instead.
    const std::string& family = font_.familyName();
    const double size = font_.pointSize();
    // Tries the family name with the style and each slant in turn, for example "Bold Italic" and
    // then "Bold Oblique", and falls back to the face passed in.
    auto styled = [&](const std::string& style, const Font& otherwise) {
        for (const char* slant : {" Italic", " Oblique"})
            if (auto face = Font::named(family + (style.empty() ? "" : " " + style) + slant, size)) return *face;
        return otherwise;
    };
    const Font bold = Font::family(family, size, Font::Weight::bold).value_or(font_);
    // draw picks from this array by adding 1 for bold and 2 for italic, so the order must stay
    // regular, bold, italic, bold italic.
    faces_ = {font_, bold, styled("", font_), styled("Bold", bold)};
    const double advance = AttributedString("M", TextAttributes(font_)).size().width;
    const double line = TextLayout::metricsOf(font_).lineHeight();
    // The height is rounded up so that rows start on whole points. Where the font gives no
    // measures, 12 points yield a cell 7.2 wide and, from 14.4, 15 high.
    cell_ = CGSize{advance > 0 ? advance : font_.pointSize() * 0.6, std::ceil(line > 0 ? line : font_.pointSize() * 1.2)};
    fitGrid();
    // Needed besides fitGrid, which returns early when the new font happens to give the same
    // number of rows and columns.
    setNeedsDisplay();
}

void TerminalView::setNativeBackgroundColor(const Color& colour) {
    background_ = colour;
    setNeedsDisplay();
}

void TerminalView::setNativeForegroundColor(const Color& colour) {
    foreground_ = colour;
    setNeedsDisplay();
}

void TerminalView::setCaretColor(const Color& colour) {
    caret_ = colour;
    setNeedsDisplay();
}

void TerminalView::resizeSubviews(CGSize) { fitGrid(); }

void TerminalView::fitGrid() {
    // Until setFont has measured a font the cell is not usable, and the divisions below need a
    // positive size.
    if (cell_.width <= 0 || cell_.height <= 0) return;
    const CGSize size = bounds().size;
    // Partial cells are dropped: 800 points at 7.2 a cell make 111 columns, and the rest stays
    // blank at the edge. The minimum holds even when the view is smaller than that grid.
    const int columns = std::max(TerminalEmulator::kMinColumns, int(std::floor(size.width / cell_.width)));
    const int rows = std::max(TerminalEmulator::kMinRows, int(std::floor(size.height / cell_.height)));
    // A frame change that leaves the grid alike must not drop the selection or tell the delegate
    // of a new size.
    if (columns == terminal_.columns() && rows == terminal_.rows()) return;
    terminal_.resize(rows, columns);
    // The marks were columns and lines of the old grid, and a narrower one may not even have those
    // columns.
    selection_.reset();
    setNeedsDisplay();
    // Comes last, so a delegate that reads columns() or rows() from the view during the call finds
    // the new grid.
    if (terminalDelegate) terminalDelegate->sizeChanged(*this, columns, rows);
}

void TerminalView::feed(std::string_view bytes) {
    terminal_.feed(bytes);
    setNeedsDisplay();
    // Output can contain queries, so the emulator's replies go out at once rather than with the
    // next key press.
    flush();
}

void TerminalView::flush() {
    for (auto& request : terminal_.takeClipboardRequests()) {
        // The requests have already been taken from the emulator, so without a delegate they are
        // dropped, not kept for later.
        if (!terminalDelegate) continue;
        if (!request.query) {
            terminalDelegate->clipboardCopy(*this, request.data);
        } else if (auto answer = terminalDelegate->clipboardRead(*this)) {
            terminal_.answerClipboard(request.selection, *answer);
        }
    }
    // Taken after the loop, so that bytes left by answering a clipboard query go out in this same
    // call. Replies are taken without a delegate too, and then discarded.
    std::string out = terminal_.takeReplies();
    if (!out.empty() && terminalDelegate) terminalDelegate->send(*this, out);
}

// scrolledOff() is the absolute number of the screen's top line. With 5000 lines scrolled off and
// 1000 kept, the oldest line still held is 4000.
int64_t TerminalView::oldestLine() const { return terminal_.scrolledOff() - terminal_.historySize(); }

int64_t TerminalView::shownTop() const {
    // A full-screen program's alternate screen has no scrollback above it.
    if (!top_ || terminal_.alternateScreen()) return terminal_.scrolledOff();
    // The scrollback may have let go of the line in top_ since it was set. With top_ at 4000 and
    // the oldest line now 4200, the view shows from 4200.
    return std::clamp(*top_, oldestLine(), terminal_.scrolledOff());
}

void TerminalView::showTop(int64_t line) {
    const int64_t top = std::clamp(line, oldestLine(), terminal_.scrolledOff());
    std::optional<int64_t> wanted;
    // The bottom is stored as no value, not as its line number; a number would pin the view there
    // while new output scrolls past.
    if (top < terminal_.scrolledOff()) wanted = top;
    if (wanted == top_) return;
    top_ = wanted;
    setNeedsDisplay();
}

int TerminalView::scrolledBack() const { return int(terminal_.scrolledOff() - shownTop()); }

void TerminalView::scrollBack(int lines) {
    // shownTop ignores top_ on the alternate screen, so moving from it would overwrite the main
    // screen's place in the scrollback.
    if (terminal_.alternateScreen()) return;
    showTop(shownTop() - lines);
}

void TerminalView::scrollToBottom() { showTop(terminal_.scrolledOff()); }

std::optional<CGRect> TerminalView::scrollerKnob() const {
    const int history = terminal_.historySize();
    // An empty history also has to leave here because it is the divisor of the knob's position
    // below.
    if (history == 0 || terminal_.alternateScreen()) return std::nullopt;
    const double height = bounds().height();
    const double total = history + terminal_.rows();
    // The knob is to the view what the screen is to all lines: 400 points, 25 rows and 75 lines of
    // history give 100. The outer minimum keeps it inside a view lower than kMinKnob.
    const double knob = std::min(height, std::max(kMinKnob, height * terminal_.rows() / total));
    const double y = (height - knob) * double(shownTop() - oldestLine()) / history;
    return CGRect(bounds().width() - kKnobWidth - 2, y, kKnobWidth, knob);
}

void TerminalView::dragScroller(double y) {
    auto knob = scrollerKnob();
    if (!knob) return;
    const double travel = bounds().height() - knob->height();
    // A knob that fills the view has no travel to divide by; it counts as standing at the bottom.
    const double share = travel > 0 ? std::clamp(y / travel, 0.0, 1.0) : 1.0;
    showTop(oldestLine() + int64_t(std::lround(share * terminal_.historySize())));
}

bool TerminalView::selected(int64_t line, int column) const {
    if (!selection_) return false;
    const Mark a = selection_->first(), b = selection_->last();
    return std::tie(a.line, a.column) <= std::tie(line, column) && std::tie(line, column) <= std::tie(b.line, b.column);
}

std::string TerminalView::selectedText() const {
    if (!selection_) return {};
    const Mark a = selection_->first(), b = selection_->last();
    std::string text;
    // Lines the scrollback has let go of since they were selected are gone from the text too.
    for (int64_t line = std::max(a.line, oldestLine()); line <= b.line; ++line) {
        const int row = int(line - terminal_.scrolledOff());
        const int from = line == a.line ? a.column : 0;
        const int to = line == b.line ? b.column : terminal_.columns() - 1;
        std::string shown;
        for (int c = from; c <= to; ++c) {
            auto g = terminal_.glyph(row, c);
            // The right half of a wide character has no width of its own; its text came with the
            // left half.
            if (g.width == 0) continue;
            // A cell never written counts as a space, which keeps gaps between words; the loop
            // below removes those at the line's end.
            shown += g.text.empty() ? " " : g.text;
        }
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        // The line feed goes before each line but the first one still held, so the text has no
        // trailing feed and a blank line in between survives as an empty one.
        if (line > std::max(a.line, oldestLine())) text.push_back('\n');
        text += shown;
    }
    return text;
}

void TerminalView::select(int fromRow, int fromColumn, int toRow, int toColumn) {
    // Shown rows become absolute lines here, which is what lets the selection follow its text when
    // the view scrolls.
    auto clampMark = [&](int r, int c) {
        return Mark{shownTop() + std::clamp(r, 0, terminal_.rows() - 1), std::clamp(c, 0, terminal_.columns() - 1)};
    };
    selection_ = Selection{clampMark(fromRow, fromColumn), clampMark(toRow, toColumn)};
    setNeedsDisplay();
}

void TerminalView::clearSelection() {
    if (!selection_) return;
    selection_.reset();
    setNeedsDisplay();
}

void TerminalView::copy() {
    // Without a selection the general pasteboard keeps what it holds.
    if (!selection_) return;
    Pasteboard::general().clearContents();
    Pasteboard::general().setString(selectedText());
}

void TerminalView::paste() {
    auto text = Pasteboard::general().string();
    if (!text || text->empty()) return;
    scrollToBottom();
    terminal_.paste(*text);
    flush();
}

void TerminalView::selectAll() {
    selection_ = Selection{Mark{oldestLine(), 0}, Mark{terminal_.scrolledOff() + terminal_.rows() - 1, terminal_.columns() - 1}};
    // Offered like a mouse selection; select() by contrast marks cells without touching any
    // pasteboard.
    offerSelection(selectedText());
    setNeedsDisplay();
}

void TerminalView::keyDown(const Event& e) {
    const uint64_t flags = e.modifierFlags;
    if (flags & NSEventModifierFlagCommand) {
        View::keyDown(e);  // Command chords are shortcuts, never typed
        return;
    }
    TerminalEmulator::Modifiers m;
    m.shift = flags & NSEventModifierFlagShift;
    m.alt = flags & NSEventModifierFlagOption;
    m.control = flags & NSEventModifierFlagControl;
    auto special = specialKey(e.keyCode);
    // Shift-Page Up and Down page through the scrollback; a full-screen program has none and
    // gets the keys.
    if (special && m.shift && !m.alt && !m.control && !terminal_.alternateScreen() &&
        (special->first == Key::pageUp || special->first == Key::pageDown)) {
        // One row less than a screenful, so that a line of the old page stays in view: 24 rows
        // move by 23. A single row still moves by 1.
        const int page = std::max(1, terminal_.rows() - 1);
        scrollBack(special->first == Key::pageUp ? page : -page);
        return;
    }
    // Placed after the Command and paging branches, which must not snap the view back to the
    // bottom.
    scrollToBottom();
    if (special) {
        terminal_.key(special->first, m, special->second);
    } else {
        // The shifted character already carries Shift; Control works on the plain key.
        const std::string& text = m.control ? e.charactersIgnoringModifiers : e.characters;
        m.shift = false;
        for (uint32_t cp : codePoints(text)) terminal_.character(cp, m);
    }
    // Typing may change the text under the selection, so a key handled here ends it.
    clearSelection();
    flush();
}

// Clamped to the grid, so a drag that leaves the view goes on selecting up to the nearest edge
// cell.
TerminalView::Mark TerminalView::cellAt(const Event& e) const {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    return Mark{shownTop() + std::clamp(int(std::floor(p.y / cell_.height)), 0, terminal_.rows() - 1),
                std::clamp(int(std::floor(p.x / cell_.width)), 0, terminal_.columns() - 1)};
}

std::pair<int, int> TerminalView::screenCellAt(const Event& e) const {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    return {int(std::floor(p.y / cell_.height)), int(std::floor(p.x / cell_.width))};
}

// One button at a time belongs to the program. With button 1 held, a press of 3 is refused, and
// its release too, because the numbers differ. A release is matched by number alone, so the
// program still gets it if Shift went down or the mouse mode changed since the press.
bool TerminalView::reportMouse(const Event& e, int button, bool pressed) {
    if (pressed) {
        // Shift held selects whatever the program asked for, as in other terminals.
        if (reportedButton_ || terminal_.mouseMode() == TerminalEmulator::MouseMode::none ||
            (e.modifierFlags & NSEventModifierFlagShift))
            return false;
        reportedButton_ = button;
    } else if (reportedButton_ != button) {
        return false;
    } else {
        reportedButton_.reset();
    }
    const auto [row, column] = screenCellAt(e);
    terminal_.mouseButton(button, pressed, row, column, modifiersOf(e));
    flush();
    return true;
}

void TerminalView::reportMove(const Event& e) {
    const auto [row, column] = screenCellAt(e);
    terminal_.mouseMove(row, column, modifiersOf(e));
    flush();
}

// The first taker wins: the scroller strip, then a link under a Command-click, then the program's
// mouse reports, and last a selection by the view itself.
void TerminalView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    if (auto knob = scrollerKnob(); knob && p.x >= bounds().width() - kScrollerHit) {
        // Taken by the knob it moves from where it was taken; elsewhere on the strip the knob
        // jumps there, centred.
        knobGrab_ = p.y >= knob->minY() && p.y < knob->maxY() ? p.y - knob->minY() : knob->height() / 2;
        // With the knob from 120 to 220, a press at 150 grabs it at 30 and leaves it in place; a
        // press at 300 grabs it at 50 and moves its top towards 250.
        dragScroller(p.y - *knobGrab_);
        return;
    }
    const Mark at = cellAt(e);
    if ((e.modifierFlags & NSEventModifierFlagCommand) && terminalDelegate) {
        // The mark's line is absolute, while linkAt takes a row of the emulator.
        if (auto link = terminal_.linkAt(int(at.line - terminal_.scrolledOff()), at.column)) {
            terminalDelegate->requestOpenLink(*this, *link, {});
            return;
        }
    }
    if (reportMouse(e, 1, true)) {
        clearSelection();
        return;
    }
    // Just the anchor is set; the selection begins with the first drag, so a plain click clears
    // the old one and makes none.
    dragAnchor_ = at;
    clearSelection();
}

void TerminalView::mouseDragged(const Event& e) {
    if (knobGrab_) {
        dragScroller(convertFromWindow(e.locationInWindow).y - *knobGrab_);
        return;
    }
    if (reportedButton_) return reportMove(e);
    if (!dragAnchor_) return;
    const Mark at = cellAt(e);
    // The head may lie before the anchor; first() and last() put them in order for the readers.
    selection_ = Selection{*dragAnchor_, at};
    setNeedsDisplay();
}

void TerminalView::mouseUp(const Event& e) {
    // True just when the matching press went to the program; that press set neither a drag anchor
    // nor a knob grab, so nothing is left to reset.
    if (reportMouse(e, 1, false)) return;
    // Text selected with the mouse is offered to other programs (on X, as the PRIMARY selection).
    if (dragAnchor_ && selection_) offerSelection(selectedText());
    dragAnchor_.reset();
    knobGrab_.reset();
}

void TerminalView::mouseMoved(const Event& e) {
    // With a reported button held, moves arrive through the drag handlers instead.
    if (!reportedButton_ && terminal_.mouseMode() == TerminalEmulator::MouseMode::move) reportMove(e);
}

void TerminalView::rightMouseDown(const Event& e) {
    // Buttons are numbered 1 left, 2 middle and 3 right. Events the program does not take go on to
    // the base view's handling.
    if (!reportMouse(e, 3, true)) View::rightMouseDown(e);
}

void TerminalView::rightMouseDragged(const Event& e) {
    if (reportedButton_ == 3) reportMove(e);
    else View::rightMouseDragged(e);
}

void TerminalView::rightMouseUp(const Event& e) {
    if (!reportMouse(e, 3, false)) View::rightMouseUp(e);
}

void TerminalView::otherMouseDown(const Event& e) {
    if (!reportMouse(e, 2, true)) View::otherMouseDown(e);
}

void TerminalView::otherMouseDragged(const Event& e) {
    if (reportedButton_ == 2) reportMove(e);
    else View::otherMouseDragged(e);
}

void TerminalView::otherMouseUp(const Event& e) {
    if (!reportMouse(e, 2, false)) View::otherMouseUp(e);
}

void TerminalView::scrollWheel(const Event& e) {
    // Whole lines: a wheel's notches count as lines, a trackpad's points as parts of a row.
    double lines = e.scrollingDeltaY;
    if (e.hasPreciseScrollingDeltas) {
        // Fractions carry over between events. With 15-point cells, a delta of 10 gives 0.67 and
        // no line; the next 10 gives 1.33, which scrolls one line and keeps 0.33. Truncating
        // towards zero treats both directions alike.
        wheelRest_ += e.scrollingDeltaY / cell_.height;
        lines = std::trunc(wheelRest_);
        wheelRest_ -= lines;
    }
    // Clamped while still a double, because converting one beyond the range of int is undefined.
    const int count = int(std::clamp(lines, -1000.0, 1000.0));
    if (count == 0) return;
    // A program that asked for mouse reports gets the wheel as buttons 64 and 65 on either screen
    // (Shift keeps it for the scrollback); else the main screen scrolls back and a full-screen
    // program gets arrow keys.
    const bool reports = terminal_.mouseMode() != TerminalEmulator::MouseMode::none &&
                         !(e.modifierFlags & NSEventModifierFlagShift) && !top_;
    // With the main screen already scrolled back, top_ makes reports false, so the wheel goes on
    // moving the scrollback instead of reaching the program.
    if (!reports && !terminal_.alternateScreen()) {
        scrollBack(count);  // a positive delta shows what lies above
        return;
    }
    const TerminalEmulator::Modifiers m = modifiersOf(e);
    // Each notch becomes a report or key of its own, so one large delta is held to a screenful:
    // 1000 on 24 rows sends 24.
    const int notches = std::min(std::abs(count), terminal_.rows());
    if (reports) {
        const auto [row, column] = screenCellAt(e);
        for (int i = 0; i < notches; ++i) terminal_.wheel(count > 0, row, column, m);
    } else {
        for (int i = 0; i < notches; ++i) terminal_.key(count > 0 ? Key::up : Key::down, {});
    }
    flush();
}

void TerminalView::resetCursorRects() { addCursorRect(bounds(), "iBeam"); }

// Paints the whole view on each call, whatever the dirty rectangle. Cell backgrounds are filled at
// once while text waits in a run, so a run's glyphs land on top of the backgrounds already laid
// for its cells.
void TerminalView::draw(GraphicsContext& ctx, const CGRect&) {
    const bool reversed = terminal_.reverseVideo();
    ctx.setFillColor(reversed ? foreground_ : background_);
    ctx.fill(bounds());
    bool blinkDrawn = false;
    const auto& faces = faces_;
    const auto cursor = terminal_.cursor();
    const bool focused = window() && window()->firstResponder() == this;
    const int64_t top = shownTop();
    // Rows of the emulator: negative ones are the scrollback's.
    const int firstRow = int(top - terminal_.scrolledOff());
    // The cursor's row counts from the screen's top. Scrolled back by 5, row 23 becomes 28, which
    // lies below a 24-row view, so no cursor is drawn.
    const int cursorRow = cursor.row - firstRow;
    for (int row = 0; row < terminal_.rows(); ++row) {
        const int line = firstRow + row;
        const double y = row * cell_.height;
        // Runs of cells that look alike are drawn as one text, their lines after it.
        int runStart = 0;
        std::string runText;
        std::optional<TextAttributes> runAttributes;
        bool runUnderline = false, runStrike = false;
        auto flushRun = [&](int end) {
            if (runAttributes && !runText.empty()) {
                ctx.draw(AttributedString(runText, *runAttributes), {runStart * cell_.width, y});
                const double width = (end - runStart) * cell_.width;
                // The fill colour was last set for a cell's background, so the lines need the
                // text's colour set again.
                ctx.setFillColor(runAttributes->color.value_or(foreground_));
                if (runUnderline) ctx.fill(CGRect(runStart * cell_.width, y + cell_.height - 1.5, width, 1));
                if (runStrike) ctx.fill(CGRect(runStart * cell_.width, y + std::round(cell_.height * 0.55), width, 1));
            }
            runText.clear();
            runAttributes.reset();
            // Moves the start even when there was nothing to draw, so the next run begins at the
            // column that ended this one.
            runStart = end;
        };
        for (int col = 0; col < terminal_.columns(); ++col) {
            const auto g = terminal_.glyph(line, col);
            if (g.width == 0) continue;  // drawn with its wide left half
            Color fg = g.foreground ? rgbColour(*g.foreground) : foreground_;
            std::optional<Color> bg = g.background ? std::optional<Color>(rgbColour(*g.background)) : std::nullopt;
            // On a reversed screen the grid's ground is the foreground: a cell turned back paints its own.
            if (!bg && !g.reverse && reversed) bg = background_;
            if (g.reverse) {
                // A cell without a background of its own swaps with the default one, so its text
                // comes out in background_ on a ground of its former text colour.
                Color back = bg.value_or(background_);
                bg = fg;
                fg = back;
            }
            // Done after the swap, so that dimming fades the text of a reversed cell and not its
            // ground.
            if (g.dim) fg = fg.withAlpha(fg.alpha * 0.5);
            // Replaces the cell's own background with a tint; the cursor test comes later and so
            // wins over the selection.
            if (selected(top + row, col)) bg = caret_.withAlpha(0.35);
            const bool isCursor = cursor.visible && focused && row == cursorRow && col == cursor.column;
            if (isCursor) {
                bg = caret_;
                fg = background_;
            }
            if (bg) {
                ctx.setFillColor(*bg);
                // A wide character paints both its columns here, because the loop skips its right
                // half.
                ctx.fill(CGRect(col * cell_.width, y, cell_.width * std::max(g.width, 1), cell_.height));
            }
            TextAttributes attributes(faces[(g.bold ? 1 : 0) + (g.italic ? 2 : 0)], fg);
            if (!runAttributes || !(*runAttributes == attributes) || runUnderline != g.underline || runStrike != g.strike) {
                // The new cell's background is already filled by now, so the earlier run is drawn
                // over it and a glyph leaning past its last cell is not cut off.
                flushRun(col);
                runAttributes = attributes;
                runUnderline = g.underline;
                runStrike = g.strike;
            }
            // True for blinking text in both halves of the blink. Counting it while it is blanked
            // out keeps the timer going; otherwise the text would not be brought back by the next
            // tick.
            const bool hidden = g.blink && !g.text.empty() && g.text != " ";
            blinkDrawn = blinkDrawn || hidden;
            // Blanks fill the cell's full width, two for a wide character, so that later glyphs of
            // the run keep their columns.
            runText += g.text.empty() || (hidden && !blinkShown_) ? std::string(size_t(std::max(g.width, 1)), ' ') : g.text;
        }
        flushRun(terminal_.columns());
    }
    // Without focus the cursor is an outline. It is drawn outside the row loop, so it needs its
    // own bounds test for a cursor scrolled out of view.
    if (cursor.visible && !focused && cursorRow >= 0 && cursorRow < terminal_.rows() && cursor.column < terminal_.columns()) {
        ctx.setStrokeColor(caret_);
        ctx.setLineWidth(1);
        // The half-point inset keeps the one-point stroke inside the cell: at column 2 of 7-point
        // cells it runs from 14.5 to 20.5 and covers 14 to 21.
        ctx.stroke(CGRect(cursor.column * cell_.width + 0.5, cursorRow * cell_.height + 0.5, cell_.width - 1, cell_.height - 1));
    }
    if (auto knob = scrollerKnob()) {
        // Quiet at the bottom, plain to see while the scrollback is in view.
        ctx.setFillColor(foreground_.withAlpha(top_ ? 0.55 : 0.22));
        ctx.fill(Path::roundedRect(*knob, kKnobWidth / 2));
    }
    armBlink(blinkDrawn);
}

void TerminalView::armBlink(bool blinkDrawn) {
    // Without blinking text the timer is not set again, and the text it shows next time is shown.
    if (!blinkDrawn) {
        blinkShown_ = true;
        return;
    }
    // Draws can come far more often than the timer fires; one pending timer is enough, and more
    // would make the text flicker out of rhythm.
    if (blinkArmed_) return;
    blinkArmed_ = true;
    // The timer fires once; the redraw it asks for leads back here and sets the next one. The
    // callback holds a bare this, so the alive check must stay ahead of any use of the view.
    RunLoop::main().after(blinkInterval, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        blinkArmed_ = false;
        blinkShown_ = !blinkShown_;
        setNeedsDisplay();
    });
}

}  // namespace vorn
