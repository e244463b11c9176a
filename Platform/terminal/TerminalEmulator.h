#pragma once
// A terminal screen driven by a program's output: libvterm reads the control sequences and
// TerminalScreen keeps the cells of the main and alternate screens and the main screen's scrollback;
// this wrapper adds what the libvterm version we build on leaves out. libvterm 0.1.4 parses SGR 2
// (faint) and then forgets it, yet agent tools draw their suggestions dim; so the SGR sequences are
// rewritten on the way in: faint becomes alternate font 1 (a pen attribute that is kept per cell,
// through scrolls and erases), and "normal intensity" (22) also selects the primary font again. The
// program's own font selections (10-19) are dropped, as no font but the primary one is ever drawn.
// libvterm 0.1.4 also overruns its argument array on a control sequence of more than 16 arguments:
// such sequences are dropped here (long SGR lists are split instead), and SGR sub-parameters (":")
// are left out, with any colour whose arguments they were.
//
// Operating-system commands are read here too, before libvterm, whose string buffer cuts them
// short: OSC 8 hyperlinks are kept as spans of the rows they were printed on (and follow them into
// the scrollback), and OSC 52 clipboard writes and queries are collected for the owner, who decides
// what to do with them.
//
// Rows are numbered from the top of the shown screen (0 to rows - 1); the scrollback's lines come
// above it, -1 being the newest. Bytes may arrive split anywhere, also inside a UTF-8 character or
// an escape sequence. The answers the terminal owes the program (device attributes, cursor and mouse
// reports) and the bytes of keys typed into it are collected for the caller to send. Not
// thread-safe: one owner feeds and reads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TerminalEmulator {
public:
    // libvterm 0.1.4 crashes on a wide character in a one-column screen; no screen is made narrower
    // than a wide character.
    static constexpr int kMinRows = 1;
    static constexpr int kMinColumns = 2;

    // Scrollback lines kept unless the owner sets another limit.
    static constexpr size_t kDefaultHistory = 10000;

    TerminalEmulator(int rows = 24, int columns = 80);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void feed(std::string_view bytes);
    // Keeps what fits; smaller sizes are raised to the minimum. Fewer rows send the top lines to the
    // scrollback (blank rows under the cursor go first); more rows bring the newest of them back.
    void resize(int rows, int columns);
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Lines scrolled off the top of the main screen, up to the limit (the oldest go first).
    int historySize() const;
    void setHistoryLimit(size_t lines);
    // Lines scrolled off since the start, less those a resize brought back: row r shows line
    // scrolledOff() + r of everything the terminal has shown, which keeps a place while it scrolls.
    int64_t scrolledOff() const;
    // A full-screen program holds the alternate screen (it has no scrollback).
    bool alternateScreen() const;
    // The program turned the whole screen to reverse video (DECSCNM): every glyph is drawn with its
    // colours the other way round from its cell's.
    bool reverseVideo() const;
    // The mouse reports the program asked for (DECSET 1000, 1002, 1003; encoded as 1006 asks).
    enum class MouseMode { none, click, drag, move };
    MouseMode mouseMode() const;

    // The row's characters with trailing blanks removed; "" for a row neither shown nor kept.
    std::string rowText(int row) const;

    // A cell as the program set it: colours as it named them.
    struct Cell {
        std::string character;   // UTF-8; "" for a cell nothing was written to
        bool dim = false;
        std::string foreground;  // "default", "idx:<n>" or "#rrggbb": equal colours, equal texts
        std::string background = "default";
        bool bold = false, italic = false, underline = false, blink = false, reverse = false, strike = false;
        bool operator==(const Cell&) const = default;
    };
    // A cell outside the screen and the scrollback is an empty default cell. The second half of a
    // wide character is an empty cell too.
    Cell cell(int row, int column) const;

    // A cell as drawn: its text, width, colours (none: the default ones) and attributes.
    struct Rgb {
        uint8_t r = 0, g = 0, b = 0;
        bool operator==(const Rgb&) const = default;
    };
    struct Glyph {
        std::string text;  // "" for an empty cell and for the right half of a wide character
        int width = 1;     // 2 for a wide character
        std::optional<Rgb> foreground, background;
        bool bold = false, italic = false, underline = false, reverse = false, strike = false, dim = false;
        bool blink = false;
    };
    Glyph glyph(int row, int column) const;
    struct CursorState {
        int row = 0, column = 0;
        bool visible = true;
    };
    CursorState cursor() const;

    // Keys typed into the terminal: their bytes (in the mode the program asked for) join the replies.
    enum class Key { enter, tab, backspace, escape, up, down, left, right, insert, deleteForward, home, end, pageUp, pageDown, function };
    struct Modifiers {
        bool shift = false, alt = false, control = false;
    };
    // `number` is the function key's number (F1 is 1) for Key::function.
    void key(Key key, Modifiers modifiers, int number = 0);
    void character(uint32_t codepoint, Modifiers modifiers);
    // Pasted text, bracketed when the program asked for it.
    void paste(std::string_view text);
    // One notch of the mouse wheel over a cell, reported in the mouse mode the program asked for
    // (nothing when it asked for none).
    void wheel(bool up, int row, int column, Modifiers modifiers);
    // A mouse button (1 left, 2 middle, 3 right) pressed or released over a cell, and the pointer
    // moved to a cell, reported as the program asked: presses and releases from mode 1000 on, moves
    // with a button held from 1002 on, every move with 1003; in the SGR form (1006) or the legacy
    // one. Nothing when it asked for no reports.
    void mouseButton(int button, bool pressed, int row, int column, Modifiers modifiers);
    void mouseMove(int row, int column, Modifiers modifiers);

    // The bytes the terminal answered the program with since the last call.
    std::string takeReplies();

    // The OSC 8 hyperlink printed over a cell, while the row still shows the text it was printed with.
    std::optional<std::string> linkAt(int row, int column) const;
    // OSC 52: a write carries the decoded bytes; a query asks for the clipboard (answer it with
    // answerClipboard, or not at all).
    struct ClipboardRequest {
        bool query = false;
        std::string selection;  // "c", "p", "s"… as the program named it
        std::string data;
        bool operator==(const ClipboardRequest&) const = default;
    };
    std::vector<ClipboardRequest> takeClipboardRequests();
    void answerClipboard(const std::string& selection, std::string_view bytes);

    // Longest OSC kept; a longer one is dropped whole.
    static constexpr size_t kMaxOsc = 1u << 20;

private:
    struct Engine;
    struct LinkSpan {
        int row = 0, start = 0, end = 0;  // columns [start, end)
        std::string uri;
        std::string text;  // what the span showed when it was printed
    };
    void rewrite(std::string_view bytes, std::string& out);
    std::string rewriteSGR(std::string_view params) const;
    // The modes of a DECSET or DECRST, as libvterm knows them.
    static std::string privateModes(std::string_view modes);
    void notePrinted(unsigned char c);
    void repeat(std::string_view body, std::string& out);
    // One OSC payload is complete; `out` (what is not yet written to libvterm) is flushed first so
    // that the cursor stands where the program put it.
    void finishOsc(std::string& out);
    void closeLink();
    // Rows moved up (a line scrolled off) or down (a resize brought one back).
    void shiftLinks(int up);
    std::string spanText(int row, int start, int end) const;

    std::unique_ptr<Engine> engine_;
    int rows_;
    int columns_;
    // The escape sequence under way at the end of the last feed ("" when none).
    std::string pending_;
    // The sequence under way is too long to be one the emulator keeps: it is dropped at its end.
    bool discarding_ = false;
    // Where the bytes after the last escape stand: plain text, the rest of an escape with
    // intermediates (ESC % G), or a control string (OSC, DCS…); only plain text prints.
    enum class Mode { Ground, Escape, String };
    Mode mode_ = Mode::Ground;
    // The G0 and G1 character sets (their designating final bytes) and whether G1 is shifted in,
    // now and as the last DECSC saved them: libvterm's DECRC does not bring them back, as xterm's
    // does, so the filter writes them again after it. `designating_` is the intermediate ('(' or
    // ')') of a designation under way.
    struct Charsets {
        char g0 = 'B', g1 = 'B';
        bool shifted = false;
    };
    Charsets charsets_, savedCharsets_;
    char designating_ = 0;
    void noteControl(unsigned char c);
    // The character REP repeats (UTF-8, "" before any), and the one being read.
    std::string lastGlyph_;
    std::string glyph_;
    std::string replies_;
    // Inside an OSC (after ESC ]): its payload so far, whether an ESC was just seen (ST is ESC \),
    // and whether it grew past kMaxOsc.
    bool inOsc_ = false;
    bool oscEscape_ = false;
    bool oscOverflow_ = false;
    std::string osc_;
    // The open OSC 8 link: its target and where the cursor stood when it opened.
    std::optional<std::string> openLink_;
    int linkRow_ = 0, linkColumn_ = 0;
    std::vector<LinkSpan> links_;
    std::vector<ClipboardRequest> clipboard_;
};

}  // namespace vorn
