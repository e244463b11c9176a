// What the terminal view draws and types: cells with their colours and attributes, the cursor,
// and keys and pastes turned into the bytes the program expects.
#include <vterm.h>

#include <algorithm>

#include "Platform/terminal/TerminalEmulator.h"
#include "Platform/terminal/TerminalEngine.h"

namespace vorn {

namespace {

// The colour comes by value because the conversion rewrites it in place, so the cell keeps the
// form the program named. The default test has to come first: once converted, a default colour is
// plain red, green and blue, and the view could no longer put its own colour there.
std::optional<TerminalEmulator::Rgb> rgbOf(const VTermState* state, VTermColor colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return std::nullopt;
    vterm_state_convert_color_to_rgb(state, &colour);
    return TerminalEmulator::Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

VTermModifier modifierBits(TerminalEmulator::Modifiers m) {
    int bits = VTERM_MOD_NONE;
    if (m.shift) bits |= VTERM_MOD_SHIFT;
    if (m.alt) bits |= VTERM_MOD_ALT;
    if (m.control) bits |= VTERM_MOD_CTRL;
    return VTermModifier(bits);
}

}  // namespace

// Builds the drawn form of a cell from TerminalScreen's packed one; spanText() reads link text
// through it too, so a change to text or width here also changes which links linkAt() still
// accepts.
TerminalEmulator::Glyph TerminalEmulator::glyph(int row, int column) const {
    Glyph g;
    // Rows run from -historySize(), the oldest kept line, to rows_ - 1. Outside that the default
    // glyph goes back: no text, width 1, default colours.
    if (row < -historySize() || row >= rows_ || column < 0 || column >= columns_) return g;
    const TerminalScreen& screen = *engine_->screen;
    const TerminalScreen::Cell& cell = screen.cell(row, column);
    // Width 0 marks the right half of a wide character. It tells that half from an empty cell,
    // which also has no text but takes up a column; spanText() depends on the difference.
    if (cell.ch == TerminalScreen::kContinuation) {
        g.width = 0;
    } else {
        for (char32_t c : screen.characters(cell)) TerminalText::appendUtf8(g.text, c);
        // A character is wide when the cell to its right is a continuation. In the last column the
        // lookup falls past the line's end, where cell() gives the blank cell, so the width is 1.
        g.width = screen.cell(row, column + 1).ch == TerminalScreen::kContinuation ? 2 : 1;
    }
    g.foreground = rgbOf(engine_->state, cell.fg, true);
    g.background = rgbOf(engine_->state, cell.bg, false);
    g.bold = cell.attrs & TerminalScreen::bold;
    g.italic = cell.attrs & TerminalScreen::italic;
    g.underline = TerminalScreen::underline(cell) != 0;
    // A reversed screen turns every cell over, and a reversed cell back again.
    g.reverse = bool(cell.attrs & TerminalScreen::reverse) != screen.reverseVideo();
    g.blink = cell.attrs & TerminalScreen::blink;
    g.strike = cell.attrs & TerminalScreen::strike;
    g.dim = TerminalScreen::font(cell) != 0;
    return g;
}

// The position is libvterm's own, so it counts just the bytes already written to it; finishOsc()
// flushes its buffer before asking for this reason.
TerminalEmulator::CursorState TerminalEmulator::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(engine_->state, &pos);
    return CursorState{pos.row, pos.col, engine_->screen->cursorVisible()};
}

void TerminalEmulator::key(Key key, Modifiers modifiers, int number) {
    VTermKey k = VTERM_KEY_NONE;
    switch (key) {
    case Key::enter: k = VTERM_KEY_ENTER; break;
    case Key::tab: k = VTERM_KEY_TAB; break;
    case Key::backspace: k = VTERM_KEY_BACKSPACE; break;
    case Key::escape: k = VTERM_KEY_ESCAPE; break;
    case Key::up: k = VTERM_KEY_UP; break;
    case Key::down: k = VTERM_KEY_DOWN; break;
    case Key::left: k = VTERM_KEY_LEFT; break;
    case Key::right: k = VTERM_KEY_RIGHT; break;
    case Key::insert: k = VTERM_KEY_INS; break;
    case Key::deleteForward: k = VTERM_KEY_DEL; break;
    case Key::home: k = VTERM_KEY_HOME; break;
    case Key::end: k = VTERM_KEY_END; break;
    case Key::pageUp: k = VTERM_KEY_PAGEUP; break;
    case Key::pageDown: k = VTERM_KEY_PAGEDOWN; break;
    case Key::function:
        // F1 to F24 are taken, F5 becoming VTERM_KEY_FUNCTION_0 + 5. The default number 0 sends
        // nothing, so a caller must name the key.
        if (number < 1 || number > 24) return;
        k = VTermKey(VTERM_KEY_FUNCTION_0 + number);
        break;
    }
    vterm_keyboard_key(engine_->vt, k, modifierBits(modifiers));
}

void TerminalEmulator::character(uint32_t codepoint, Modifiers modifiers) {
    // Zero, values above 0x10FFFF and the surrogates 0xD800 to 0xDFFF are not characters that
    // UTF-8 can carry, so they are dropped before libvterm encodes them.
    if (codepoint == 0 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) return;
    vterm_keyboard_unichar(engine_->vt, codepoint, modifierBits(modifiers));
}

void TerminalEmulator::wheel(bool up, int row, int column, Modifiers modifiers) {
    if (mouseMode() == MouseMode::none) return;
    const VTermModifier bits = modifierBits(modifiers);
    // libvterm reports a button at the last position it was told of, so the move must come first.
    // The clamp keeps the report on the screen: on 24 rows, row 30 becomes 23 and a scrollback row
    // such as -3 becomes 0.
    vterm_mouse_move(engine_->vt, std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1), bits);
    // Buttons 4 and 5 are the wheel's two directions; a notch has no release.
    vterm_mouse_button(engine_->vt, up ? 4 : 5, true, bits);
}

void TerminalEmulator::mouseButton(int button, bool pressed, int row, int column, Modifiers modifiers) {
    // Buttons 4 and 5 are refused here because libvterm takes them for the wheel, which has its
    // own method.
    if (button < 1 || button > 3 || mouseMode() == MouseMode::none) return;
    const VTermModifier bits = modifierBits(modifiers);
    // The pointer is where the button went down or up (a move there is reported first in mode 1003,
    // as the pointer reached it).
    vterm_mouse_move(engine_->vt, std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1), bits);
    vterm_mouse_button(engine_->vt, button, pressed, bits);
}

void TerminalEmulator::mouseMove(int row, int column, Modifiers modifiers) {
    if (mouseMode() == MouseMode::none) return;
    // Every move goes to libvterm while any mouse mode is on; it knows the mode and the held
    // buttons, and decides from them whether a report is due.
    vterm_mouse_move(engine_->vt, std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1), modifierBits(modifiers));
}

void TerminalEmulator::paste(std::string_view text) {
    vterm_keyboard_start_paste(engine_->vt);
    replies_.append(text);
    vterm_keyboard_end_paste(engine_->vt);
}

}  // namespace vorn
