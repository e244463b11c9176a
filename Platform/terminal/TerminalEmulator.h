#pragma once
// A terminal screen driven by a program's output: libvterm keeps the cells, and this wrapper adds what
// the version we build on leaves out. libvterm 0.1.4 parses SGR 2 (faint) and then forgets it, yet
// agent tools draw their suggestions dim; so the SGR sequences are rewritten on the way in: faint
// becomes alternate font 1 (a pen attribute libvterm does keep per cell, through scrolls and
// erases), and "normal intensity" (22) also selects the primary font again. The program's own font
// selections (10-19) are dropped, as no font but the primary one is ever drawn. libvterm 0.1.4 also
// overruns its argument array on a control sequence of more than 16 arguments: such sequences are
// dropped here (long SGR lists are split instead), and SGR sub-parameters (":") are left out.
//
// Bytes may arrive split anywhere, also inside a UTF-8 character or an escape sequence. The answers
// the terminal owes the program (device attributes, cursor reports) are collected for the caller to
// send back. Not thread-safe: one owner feeds and reads it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

class TerminalEmulator {
public:
    // libvterm 0.1.4 crashes on a wide character in a one-column screen; no screen is made narrower
    // than a wide character.
    static constexpr int kMinRows = 1;
    static constexpr int kMinColumns = 2;

    TerminalEmulator(int rows = 24, int columns = 80);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void feed(std::string_view bytes);
    // Keeps what fits; smaller sizes are raised to the minimum.
    void resize(int rows, int columns);
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // The row's characters with trailing blanks removed; "" for a row outside the screen.
    std::string rowText(int row) const;

    struct Cell {
        std::string character;   // UTF-8; "" for a cell nothing was written to
        bool dim = false;
        std::string foreground;  // "default", "idx:<n>" or "#rrggbb": equal colours, equal texts
        bool operator==(const Cell&) const = default;
    };
    // A cell outside the screen is an empty default cell. The second half of a wide character is
    // an empty cell too.
    Cell cell(int row, int column) const;

    // The bytes the terminal answered the program with since the last call.
    std::string takeReplies();

private:
    struct Engine;
    void rewrite(std::string_view bytes, std::string& out);
    std::string rewriteSGR(std::string_view params) const;
    void notePrinted(unsigned char c);
    void repeat(std::string_view body, std::string& out);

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
    // The character REP repeats (UTF-8, "" before any), and the one being read.
    std::string lastGlyph_;
    std::string glyph_;
    std::string replies_;
};

}  // namespace vorn
