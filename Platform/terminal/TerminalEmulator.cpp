#include "Platform/terminal/TerminalEmulator.h"

#include <vterm.h>

#include "Platform/terminal/TerminalEngine.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace vorn {

void TerminalText::appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x110000) {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

namespace {

using TerminalText::appendUtf8;

// A control sequence longer than this is no SGR the emulator would keep; it goes through unread.
constexpr size_t kMaxSequence = 256;
constexpr size_t kMaxParams = 16;

std::string colourText(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&c)) return fmt::format("idx:{}", c.indexed.idx);
    return fmt::format("#{:02x}{:02x}{:02x}", c.rgb.red, c.rgb.green, c.rgb.blue);
}

// The numeric value of one SGR parameter (its part before any ':' sub-parameter); -1 when it is no
// plain number.
int paramValue(std::string_view p) {
    if (p.find(':') != std::string_view::npos) return -1;
    if (p.empty()) return 0;
    int v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return -1;
        v = std::min(v * 10 + (c - '0'), 100000);
    }
    return v;
}

}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns)
    : engine_(std::make_unique<Engine>()), rows_(std::max(kMinRows, rows)), columns_(std::max(kMinColumns, columns)) {
    engine_->vt = vterm_new(rows_, columns_);
    vterm_set_utf8(engine_->vt, 1);
    vterm_output_set_callback(
        engine_->vt,
        [](const char* s, size_t len, void* user) {
            static_cast<TerminalEmulator*>(user)->replies_.append(s, len);
        },
        this);
    engine_->state = vterm_obtain_state(engine_->vt);
    engine_->screen = std::make_unique<TerminalScreen>(engine_->state, rows_, columns_);
    engine_->screen->setHistoryLimit(kDefaultHistory);
    // Hyperlinks move with the lines they were printed on.
    engine_->screen->onShift = [this](int up) { shiftLinks(up); };
    vterm_state_reset(engine_->state, 1);
}

TerminalEmulator::~TerminalEmulator() = default;

void TerminalEmulator::resize(int rows, int columns) {
    rows = std::max(kMinRows, rows);
    columns = std::max(kMinColumns, columns);
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(engine_->vt, rows_, columns_);
    // A new size ends the scroll region, as it does in xterm and tmux: libvterm 0.1.4 keeps a
    // region whose top is past the new last row and then moves a negative amount of memory. The
    // cursor stays where the resize left it. A sequence libvterm is inside is cancelled first.
    const CursorState at = cursor();
    std::string reset = mode_ != Mode::Ground ? "\x18" : "";
    mode_ = Mode::Ground;
    reset += fmt::format("\x1b[r\x1b[{};{}H", at.row + 1, at.column + 1);
    vterm_input_write(engine_->vt, reset.data(), reset.size());
}

int TerminalEmulator::historySize() const { return engine_->screen->historySize(); }

void TerminalEmulator::setHistoryLimit(size_t lines) {
    engine_->screen->setHistoryLimit(lines);
    shiftLinks(0);
}

int64_t TerminalEmulator::scrolledOff() const { return engine_->screen->scrolledOff(); }

bool TerminalEmulator::alternateScreen() const { return engine_->screen->alternate(); }

bool TerminalEmulator::reverseVideo() const { return engine_->screen->reverseVideo(); }

TerminalEmulator::MouseMode TerminalEmulator::mouseMode() const {
    switch (engine_->screen->mouseMode()) {
    case VTERM_PROP_MOUSE_CLICK: return MouseMode::click;
    case VTERM_PROP_MOUSE_DRAG: return MouseMode::drag;
    case VTERM_PROP_MOUSE_MOVE: return MouseMode::move;
    default: return MouseMode::none;
    }
}

void TerminalEmulator::feed(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 16);
    rewrite(bytes, out);
    if (!out.empty()) vterm_input_write(engine_->vt, out.data(), out.size());
}

// Passes everything through except complete SGR sequences, which are rewritten, and REP, which is
// carried out here; an escape sequence cut by the end of the bytes waits in `pending_` for the next
// feed.
void TerminalEmulator::rewrite(std::string_view bytes, std::string& out) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (inOsc_) {
            if (oscEscape_) {
                oscEscape_ = false;
                if (c == '\\') {
                    finishOsc(out);
                    continue;
                }
                // Any other escape ends the string unfinished and starts anew.
                inOsc_ = false;
                pending_.assign(1, '\x1b');
            } else if (c == 0x07) {
                finishOsc(out);
                continue;
            } else if (c == 0x1B) {
                oscEscape_ = true;
                continue;
            } else if (c == 0x18 || c == 0x1A) {
                inOsc_ = false;
                continue;
            } else {
                if (osc_.size() < kMaxOsc) osc_.push_back(ch);
                else oscOverflow_ = true;
                continue;
            }
        }
        if (pending_.empty()) {
            if (c == 0x1B) {
                // An escape inside an escape: libvterm is cancelled first, so that both start the
                // new one from the ground state.
                if (mode_ == Mode::Escape) {
                    out.push_back('\x18');
                    mode_ = Mode::Ground;
                }
                pending_.push_back(ch);
                glyph_.clear();
            } else if (mode_ == Mode::Escape && c >= 0x80) {
                // No escape goes on with this byte, though libvterm would skip it and wait on: it
                // is cancelled, and the byte is text.
                out.push_back('\x18');
                mode_ = Mode::Ground;
                out.push_back(ch);
                notePrinted(c);
            } else if (mode_ != Mode::Ground) {
                // Inside an escape with intermediates or a control string: nothing here is printed.
                // An escape with intermediates ended by a sequence introducer is no sequence this
                // filter reads; libvterm would start one there, so it is cancelled instead.
                const bool introducer = c == '[' || c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
                out.push_back(mode_ == Mode::Escape && introducer ? '\x18' : ch);
                if (mode_ == Mode::Escape && c >= 0x20 && c <= 0x2F) designating_ = 0;  // no single-byte set
                if (mode_ == Mode::Escape && designating_ && c >= 0x30 && c <= 0x7E)
                    (designating_ == '(' ? charsets_.g0 : charsets_.g1) = char(c);
                if (c == 0x18 || c == 0x1A) mode_ = Mode::Ground;
                else if (mode_ == Mode::Escape && c >= 0x30 && c <= 0x7E) mode_ = Mode::Ground;
                else if (mode_ == Mode::String && c == 0x07) mode_ = Mode::Ground;
            } else {
                out.push_back(ch);
                notePrinted(c);
                noteControl(c);
            }
            continue;
        }
        if (pending_.size() == 1) {  // ESC seen
            if (c == ']') {
                pending_.clear();
                inOsc_ = true;
                oscEscape_ = oscOverflow_ = false;
                osc_.clear();
            } else if (c == '[') {
                pending_.push_back(ch);
            } else if (c == 0x18 || c == 0x1A || c >= 0x80) {
                // Cancelled, or no escape at all: libvterm would keep the ESC waiting behind a
                // byte it skips, and read what follows as a sequence this filter never saw. A
                // control string libvterm is still in is cancelled too.
                pending_.clear();
                if (mode_ != Mode::Ground || c < 0x80) out.push_back('\x18');
                mode_ = Mode::Ground;
                if (c >= 0x80) {
                    out.push_back(ch);
                    notePrinted(c);
                }
            } else if (c == 0x7F) {
                // libvterm skips DEL wherever it comes and still waits for the escape's next byte:
                // passed on as the end of an escape, it would let libvterm read what follows as a
                // sequence this filter takes for text.
            } else if (c < 0x20 && c != 0x1B) {
                out.push_back(ch);  // executed inside the escape; the ESC still waits
            } else if (c == 0x1B) {
                // The escape is abandoned for the next one; libvterm never sees it, so that it
                // cannot be left waiting on one this filter has let go.
            } else {
                out += pending_;
                pending_.clear();
                out.push_back(ch);
                designating_ = c == '(' || c == ')' ? char(c) : 0;
                if (c == '7') savedCharsets_ = charsets_;
                if (c == '8') {
                    const Charsets& s = savedCharsets_;
                    out += fmt::format("\x1b({}\x1b){}{}", s.g0, s.g1, s.shifted ? '\x0e' : '\x0f');
                    charsets_ = s;
                }
                if (c == 'c') {  // a full reset
                    lastGlyph_.clear();
                    charsets_ = savedCharsets_ = Charsets{};
                }
                if (c >= 0x20 && c <= 0x2F) mode_ = Mode::Escape;  // intermediates: the final byte follows
                else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') mode_ = Mode::String;
                else mode_ = Mode::Ground;  // a complete escape, also the string terminator
            }
            continue;
        }
        // Inside a control sequence.
        mode_ = Mode::Ground;
        const size_t arguments = 1 + size_t(std::count_if(pending_.begin() + 2, pending_.end(), [](char b) {
                                         return b == ';' || b == ':';
                                     }));
        // Only parameter and intermediate bytes belong inside; libvterm 0.1.4 mishandles others.
        const bool wellFormed = std::all_of(pending_.begin() + 2, pending_.end(), [](char b) {
            return static_cast<unsigned char>(b) >= 0x20 && static_cast<unsigned char>(b) <= 0x3F;
        });
        if (c == 0x7F || c == 0x00) continue;  // skipped by libvterm inside a sequence too
        if (c < 0x20 && c != 0x1B && c != 0x18 && c != 0x1A) {
            out.push_back(ch);  // executed at once, as libvterm does; the sequence goes on
            noteControl(c);
            continue;
        }
        if (c == 0x1B || c == 0x18 || c == 0x1A) {  // a new escape, or a cancelled sequence
            // A sequence cut off does nothing; passed on, it would leave libvterm inside it when
            // the next sequence is one this filter carries out itself (REP), so that the text
            // written for that would extend its parameters past libvterm's bounds.
            pending_.clear();
            discarding_ = false;
            if (c == 0x1B) pending_.push_back(ch);
            else out.push_back(ch);
            continue;
        }
        pending_.push_back(ch);
        if (c >= 0x40 && c <= 0x7E) {
            std::string_view body(pending_.data() + 2, pending_.size() - 3);
            const bool plain = std::all_of(body.begin(), body.end(), [](char b) {
                return (b >= '0' && b <= '9') || b == ';' || b == ':';
            });
            if (discarding_) {
                // dropped whole
            } else if (c == 'm' && plain) {
                out += rewriteSGR(body);
            } else if (c == 'b') {
                if (plain) repeat(body, out);
            } else if (wellFormed && arguments <= kMaxParams && body.find(':') == std::string_view::npos) {
                // Sub-parameters (":") are read only in SGR, and there the filter leaves them out:
                // libvterm 0.1.4 walks past its arguments on some of them.
                // DECSET 47, the oldest alternate screen, is one libvterm 0.1.4 does not know: it
                // is the same as 1047 (switched to without saving the cursor).
                if ((c == 'h' || c == 'l') && !body.empty() && body[0] == '?') out += "\x1b[?" + privateModes(body.substr(1)) + char(c);
                else out += pending_;
                // ED 3 (sent by `clear`) erases the scrollback, as in xterm and tmux; libvterm 0.1.4
                // has no scrollback to erase. What came before it scrolls off first.
                if (c == 'J' && body == "3") {
                    vterm_input_write(engine_->vt, out.data(), out.size());
                    out.clear();
                    const size_t limit = engine_->screen->historyLimit();
                    engine_->screen->setHistoryLimit(0);
                    engine_->screen->setHistoryLimit(limit);
                    shiftLinks(0);
                }
            }
            pending_.clear();
            discarding_ = false;
        } else if (pending_.size() > kMaxSequence) {
            discarding_ = true;
            pending_.resize(2);
        }
    }
}

std::string TerminalEmulator::privateModes(std::string_view body) {
    std::string out;
    size_t start = 0;
    for (size_t i = 0; i <= body.size(); ++i)
        if (i == body.size() || body[i] == ';') {
            const std::string_view mode = body.substr(start, i - start);
            if (start > 0) out.push_back(';');
            out += mode == "47" ? std::string_view("1047") : mode;
            start = i + 1;
        }
    return out;
}

// Shift Out and Shift In choose G1 or G0 for what is printed.
void TerminalEmulator::noteControl(unsigned char c) {
    if (c == 0x0E) charsets_.shifted = true;
    if (c == 0x0F) charsets_.shifted = false;
}

// Keeps the last character printed in the ground state, whole, for REP.
void TerminalEmulator::notePrinted(unsigned char c) {
    if (c < 0x20 || c == 0x7F) {
        glyph_.clear();
        return;
    }
    if (c < 0x80) {
        glyph_.clear();
        lastGlyph_.assign(1, char(c));
        return;
    }
    if (c >= 0xC2 && c <= 0xF4) {
        glyph_.assign(1, char(c));
        return;
    }
    if (c >= 0xC0 || glyph_.empty()) {  // no lead byte, or an impossible one
        glyph_.clear();
        return;
    }
    glyph_.push_back(char(c));
    const auto lead = static_cast<unsigned char>(glyph_[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (glyph_.size() == length) {
        lastGlyph_ = glyph_;
        glyph_.clear();
    }
}

// REP: libvterm 0.1.4 loops for ever when it has no width for the preceding character (nothing
// printed yet, a zero-width one, or bytes it took into an escape), so the repetition is written
// here as plain characters, up to the end of the cursor's row as libvterm would.
void TerminalEmulator::repeat(std::string_view body, std::string& out) {
    if (lastGlyph_.empty()) return;
    const int requested = std::max(1, paramValue(body.substr(0, body.find(';'))));
    if (!out.empty()) {
        vterm_input_write(engine_->vt, out.data(), out.size());
        out.clear();
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(engine_->vt), &cursor);
    const int count = std::min(requested, columns_ - cursor.col);
    for (int i = 0; i < count; ++i) out += lastGlyph_;
}

std::string TerminalEmulator::rewriteSGR(std::string_view body) const {
    std::vector<std::string_view> params;
    size_t start = 0;
    for (size_t i = 0; i <= body.size(); ++i)
        if (i == body.size() || body[i] == ';') {
            params.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    // Units of parameters that belong together (an extended colour with its arguments).
    std::vector<std::vector<std::string>> kept;
    for (size_t i = 0; i < params.size(); ++i) {
        // Sub-parameters (38:2::r:g:b, 4:3): libvterm 0.1.4 walks a trailing ':' past the end of its
        // arguments, so they are left out; the ';' forms of every attribute remain.
        if (params[i].find(':') != std::string_view::npos) continue;
        const int v = paramValue(params[i]);
        if (v == 38 || v == 48 || v == 58) {
            // An extended colour: its arguments are colour values, never attributes. Only a whole
            // one goes on: libvterm reads the parameter after a bare 38 as its kind, whatever it
            // is. Underline colours (58) are not drawn, and libvterm 0.1.4 would read their
            // arguments as attributes.
            const int mode = i + 1 < params.size() ? paramValue(params[i + 1]) : -1;
            const size_t wanted = mode == 5 ? 2 : mode == 2 ? 4 : mode >= 0 ? 1 : 0;
            const size_t take = std::min(wanted, params.size() - 1 - i);
            bool whole = (mode == 5 || mode == 2) && take == wanted;
            for (size_t k = 1; whole && k <= take; ++k) whole = paramValue(params[i + k]) >= 0;
            if (whole && v != 58) kept.emplace_back(params.begin() + long(i), params.begin() + long(i + take + 1));
            i += take;
        } else if (v == 2) {
            kept.push_back({"11"});
        } else if (v == 22) {
            kept.push_back({"22", "10"});
        } else if (v >= 10 && v <= 19) {
            // dropped: the primary font only
        } else {
            kept.push_back({std::string(params[i])});
        }
    }
    // libvterm 0.1.4 keeps at most 16 arguments of a sequence, ':' sub-parameters counted, and more
    // overrun it: longer lists are sent as several sequences, never splitting a unit.
    std::string out;
    size_t inSequence = 0;
    for (const auto& unit : kept) {
        size_t weight = 0;
        for (const auto& p : unit) weight += 1 + size_t(std::count(p.begin(), p.end(), ':'));
        if (weight > kMaxParams) continue;  // no attribute is that long: noise
        if (inSequence > 0 && inSequence + weight > kMaxParams) {
            out.push_back('m');
            inSequence = 0;
        }
        out += inSequence == 0 ? "\x1b[" : ";";
        for (size_t k = 0; k < unit.size(); ++k) {
            if (k) out.push_back(';');
            out += unit[k];
        }
        inSequence += weight;
    }
    if (inSequence > 0) out.push_back('m');
    return out;
}

std::string TerminalEmulator::rowText(int row) const {
    const TerminalScreen& screen = *engine_->screen;
    const TerminalScreen::Line line = screen.line(row);
    std::string text;
    for (int col = 0; col < line.length; ++col) {
        const TerminalScreen::Cell& cell = line.cells[col];
        if (cell.ch == TerminalScreen::kContinuation) continue;
        if (cell.ch == 0) {
            text.push_back(' ');
            continue;
        }
        for (char32_t c : screen.characters(cell)) appendUtf8(text, c);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TerminalEmulator::Cell TerminalEmulator::cell(int row, int column) const {
    Cell out;
    out.foreground = "default";
    if (row < -historySize() || row >= rows_ || column < 0 || column >= columns_) return out;
    const TerminalScreen& screen = *engine_->screen;
    const TerminalScreen::Cell& cell = screen.cell(row, column);
    for (char32_t c : screen.characters(cell)) appendUtf8(out.character, c);
    out.dim = TerminalScreen::font(cell) != 0;
    out.foreground = colourText(cell.fg);
    out.background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? "default" : colourText(cell.bg);
    out.bold = cell.attrs & TerminalScreen::bold;
    out.italic = cell.attrs & TerminalScreen::italic;
    out.underline = TerminalScreen::underline(cell) != 0;
    out.blink = cell.attrs & TerminalScreen::blink;
    out.reverse = cell.attrs & TerminalScreen::reverse;
    out.strike = cell.attrs & TerminalScreen::strike;
    return out;
}

std::string TerminalEmulator::takeReplies() {
    std::string out;
    out.swap(replies_);
    return out;
}

}  // namespace vorn
