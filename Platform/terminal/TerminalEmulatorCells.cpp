// What the terminal view draws and types: cells with their colours and attributes, the cursor,
// and keys and pastes turned into the bytes the program expects.
#include <vterm.h>

#include "Platform/terminal/TerminalEmulator.h"
#include "Platform/terminal/TerminalEngine.h"

namespace vorn {

namespace {

std::optional<TerminalEmulator::Rgb> rgbOf(VTermScreen* screen, VTermColor colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return std::nullopt;
    vterm_screen_convert_color_to_rgb(screen, &colour);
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

TerminalEmulator::Glyph TerminalEmulator::glyph(int row, int column) const {
    Glyph g;
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return g;
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(engine_->screen, VTermPos{row, column}, &cell)) return g;
    if (cell.chars[0] == uint32_t(-1)) {
        g.width = 0;
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) TerminalText::appendUtf8(g.text, cell.chars[i]);
        g.width = cell.width > 0 ? cell.width : 1;
    }
    g.foreground = rgbOf(engine_->screen, cell.fg, true);
    g.background = rgbOf(engine_->screen, cell.bg, false);
    g.bold = cell.attrs.bold;
    g.italic = cell.attrs.italic;
    g.underline = cell.attrs.underline != 0;
    g.reverse = cell.attrs.reverse;
    g.strike = cell.attrs.strike;
    g.dim = cell.attrs.font != 0;
    return g;
}

TerminalEmulator::CursorState TerminalEmulator::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(engine_->vt), &pos);
    return CursorState{pos.row, pos.col, cursorVisible_};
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
        if (number < 1 || number > 24) return;
        k = VTermKey(VTERM_KEY_FUNCTION_0 + number);
        break;
    }
    vterm_keyboard_key(engine_->vt, k, modifierBits(modifiers));
}

void TerminalEmulator::character(uint32_t codepoint, Modifiers modifiers) {
    if (codepoint == 0 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) return;
    vterm_keyboard_unichar(engine_->vt, codepoint, modifierBits(modifiers));
}

void TerminalEmulator::paste(std::string_view text) {
    vterm_keyboard_start_paste(engine_->vt);
    replies_.append(text);
    vterm_keyboard_end_paste(engine_->vt);
}

}  // namespace vorn
