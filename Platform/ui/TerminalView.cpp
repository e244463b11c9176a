#include "Platform/ui/TerminalView.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/Window.h"

namespace vorn {

namespace {

using Key = TerminalEmulator::Key;

// macOS virtual key codes of the keys the terminal types as sequences.
std::optional<std::pair<Key, int>> specialKey(uint16_t code) {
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
    static const uint16_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i)
        if (functionKeys[i] == code) return std::pair{Key::function, i + 1};
    return std::nullopt;
}

// The code points of a UTF-8 text; a byte that starts no complete character is skipped.
std::vector<uint32_t> codePoints(std::string_view text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if ((c >= 0x80 && c < 0xC0) || i + extra >= text.size()) {
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
        for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

Color rgbColour(const TerminalEmulator::Rgb& c) { return Color::rgb255(c.r, c.g, c.b); }

}  // namespace

TerminalView::Mark TerminalView::Selection::first() const {
    return std::tie(anchor.row, anchor.column) <= std::tie(head.row, head.column) ? anchor : head;
}

TerminalView::Mark TerminalView::Selection::last() const {
    return std::tie(anchor.row, anchor.column) <= std::tie(head.row, head.column) ? head : anchor;
}

TerminalView::TerminalView(CGRect frame, std::optional<Font> font)
    : View(frame), font_(font.value_or(Font::monospacedSystem(12))) {
    setFont(font_);
}

void TerminalView::setFont(const Font& font) {
    font_ = font;
    const double advance = AttributedString("M", TextAttributes(font_)).size().width;
    const double line = TextLayout::metricsOf(font_).lineHeight();
    cell_ = CGSize{advance > 0 ? advance : font_.pointSize() * 0.6, std::ceil(line > 0 ? line : font_.pointSize() * 1.2)};
    fitGrid();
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
    if (cell_.width <= 0 || cell_.height <= 0) return;
    const CGSize size = bounds().size;
    const int columns = std::max(TerminalEmulator::kMinColumns, int(std::floor(size.width / cell_.width)));
    const int rows = std::max(TerminalEmulator::kMinRows, int(std::floor(size.height / cell_.height)));
    if (columns == terminal_.columns() && rows == terminal_.rows()) return;
    terminal_.resize(rows, columns);
    selection_.reset();
    setNeedsDisplay();
    if (terminalDelegate) terminalDelegate->sizeChanged(*this, columns, rows);
}

void TerminalView::feed(std::string_view bytes) {
    terminal_.feed(bytes);
    setNeedsDisplay();
    flush();
}

void TerminalView::flush() {
    for (auto& request : terminal_.takeClipboardRequests()) {
        if (!terminalDelegate) continue;
        if (!request.query) {
            terminalDelegate->clipboardCopy(*this, request.data);
        } else if (auto answer = terminalDelegate->clipboardRead(*this)) {
            terminal_.answerClipboard(request.selection, *answer);
        }
    }
    std::string out = terminal_.takeReplies();
    if (!out.empty() && terminalDelegate) terminalDelegate->send(*this, out);
}

bool TerminalView::selected(int row, int column) const {
    if (!selection_) return false;
    const Mark a = selection_->first(), b = selection_->last();
    return std::tie(a.row, a.column) <= std::tie(row, column) && std::tie(row, column) <= std::tie(b.row, b.column);
}

std::string TerminalView::selectedText() const {
    if (!selection_) return {};
    const Mark a = selection_->first(), b = selection_->last();
    std::string text;
    for (int row = a.row; row <= b.row; ++row) {
        const int from = row == a.row ? a.column : 0;
        const int to = row == b.row ? b.column : terminal_.columns() - 1;
        std::string line;
        for (int c = from; c <= to; ++c) {
            auto g = terminal_.glyph(row, c);
            if (g.width == 0) continue;
            line += g.text.empty() ? " " : g.text;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (row > a.row) text.push_back('\n');
        text += line;
    }
    return text;
}

void TerminalView::select(int fromRow, int fromColumn, int toRow, int toColumn) {
    auto clampMark = [&](int r, int c) {
        return Mark{std::clamp(r, 0, terminal_.rows() - 1), std::clamp(c, 0, terminal_.columns() - 1)};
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
    if (!selection_) return;
    Pasteboard::general().clearContents();
    Pasteboard::general().setString(selectedText());
}

void TerminalView::paste() {
    auto text = Pasteboard::general().string();
    if (!text || text->empty()) return;
    terminal_.paste(*text);
    flush();
}

void TerminalView::selectAll() { select(0, 0, terminal_.rows() - 1, terminal_.columns() - 1); }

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
    if (auto special = specialKey(e.keyCode)) {
        terminal_.key(special->first, m, special->second);
    } else {
        // The shifted character already carries Shift; Control works on the plain key.
        const std::string& text = m.control ? e.charactersIgnoringModifiers : e.characters;
        m.shift = false;
        for (uint32_t cp : codePoints(text)) terminal_.character(cp, m);
    }
    clearSelection();
    flush();
}

TerminalView::Mark TerminalView::cellAt(const Event& e) const {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    return Mark{std::clamp(int(std::floor(p.y / cell_.height)), 0, terminal_.rows() - 1),
                std::clamp(int(std::floor(p.x / cell_.width)), 0, terminal_.columns() - 1)};
}

void TerminalView::mouseDown(const Event& e) {
    const Mark at = cellAt(e);
    if ((e.modifierFlags & NSEventModifierFlagCommand) && terminalDelegate) {
        if (auto link = terminal_.linkAt(at.row, at.column)) {
            terminalDelegate->requestOpenLink(*this, *link, {});
            return;
        }
    }
    dragAnchor_ = at;
    clearSelection();
}

void TerminalView::mouseDragged(const Event& e) {
    if (!dragAnchor_) return;
    const Mark at = cellAt(e);
    selection_ = Selection{*dragAnchor_, at};
    setNeedsDisplay();
}

void TerminalView::mouseUp(const Event&) { dragAnchor_.reset(); }

void TerminalView::resetCursorRects() { addCursorRect(bounds(), "iBeam"); }

void TerminalView::draw(GraphicsContext& ctx, const CGRect&) {
    ctx.setFillColor(background_);
    ctx.fill(bounds());
    const Font bold = Font::family(font_.familyName(), font_.pointSize(), Font::Weight::bold).value_or(font_);
    const auto cursor = terminal_.cursor();
    const bool focused = window() && window()->firstResponder() == this;
    const double baseline = 0;
    for (int row = 0; row < terminal_.rows(); ++row) {
        const double y = row * cell_.height;
        // Runs of cells that look alike are drawn as one text.
        int runStart = 0;
        std::string runText;
        std::optional<TextAttributes> runAttributes;
        bool runUnderline = false;
        auto flushRun = [&](int end) {
            if (runAttributes && !runText.empty()) {
                ctx.draw(AttributedString(runText, *runAttributes), {runStart * cell_.width, y + baseline});
                if (runUnderline) {
                    ctx.setFillColor(runAttributes->color.value_or(foreground_));
                    ctx.fill(CGRect(runStart * cell_.width, y + cell_.height - 1.5, (end - runStart) * cell_.width, 1));
                }
            }
            runText.clear();
            runAttributes.reset();
            runStart = end;
        };
        for (int col = 0; col < terminal_.columns(); ++col) {
            const auto g = terminal_.glyph(row, col);
            if (g.width == 0) continue;  // drawn with its wide left half
            Color fg = g.foreground ? rgbColour(*g.foreground) : foreground_;
            std::optional<Color> bg = g.background ? std::optional<Color>(rgbColour(*g.background)) : std::nullopt;
            if (g.reverse) {
                Color back = bg.value_or(background_);
                bg = fg;
                fg = back;
            }
            if (g.dim) fg = fg.withAlpha(fg.alpha * 0.5);
            if (selected(row, col)) bg = caret_.withAlpha(0.35);
            const bool isCursor = cursor.visible && focused && row == cursor.row && col == cursor.column;
            if (isCursor) {
                bg = caret_;
                fg = background_;
            }
            if (bg) {
                ctx.setFillColor(*bg);
                ctx.fill(CGRect(col * cell_.width, y, cell_.width * std::max(g.width, 1), cell_.height));
            }
            TextAttributes attributes(g.bold ? bold : font_, fg);
            if (!runAttributes || !(*runAttributes == attributes) || runUnderline != g.underline) {
                flushRun(col);
                runAttributes = attributes;
                runUnderline = g.underline;
            }
            runText += g.text.empty() ? " " : g.text;
        }
        flushRun(terminal_.columns());
    }
    if (cursor.visible && !focused && cursor.row < terminal_.rows() && cursor.column < terminal_.columns()) {
        ctx.setStrokeColor(caret_);
        ctx.setLineWidth(1);
        ctx.stroke(CGRect(cursor.column * cell_.width + 0.5, cursor.row * cell_.height + 0.5, cell_.width - 1, cell_.height - 1));
    }
}

}  // namespace vorn
