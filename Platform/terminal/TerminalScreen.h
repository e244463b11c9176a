#pragma once
// The cells of a terminal whose control sequences libvterm's state layer reads: the main screen, the
// alternate screen that full-screen programs draw on (DECSET 47, 1047, 1049), and the lines that
// scrolled off the top of the main screen, kept up to a limit.
//
// libvterm's own screen layer is not used: it moves every row of the screen in memory on each line
// feed at the bottom, and hands each line that scrolls off to its owner only by copying it out cell
// by cell. Here the rows are separate buffers, so a scroll rotates them and a line leaves for the
// scrollback as one copy of its written cells. Only libvterm's own headers are needed to read it.
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

class TerminalScreen {
public:
    // One cell: its character and pen.
    struct Cell {
        char32_t ch = 0;     // 0: nothing written; kContinuation: the right half of a wide character
        uint16_t attrs = 0;  // Attr bits
        uint16_t extra = 0;  // combining characters after `ch`: 1 + their index in the table; 0: none
        VTermColor fg{}, bg{};
    };
    static constexpr char32_t kContinuation = 0xFFFFFFFF;
    enum Attr : uint16_t {
        bold = 1u << 0,
        underlineShift = 1,  // two bits: off, single, double, curly
        italic = 1u << 3,
        blink = 1u << 4,
        reverse = 1u << 5,
        strike = 1u << 6,
        fontShift = 7,  // four bits: the alternate font 0-9
        protectedCell = 1u << 11,
    };
    static int underline(const Cell& c) { return (c.attrs >> underlineShift) & 3; }
    static int font(const Cell& c) { return (c.attrs >> fontShift) & 15; }

    // Installs itself as the state's callbacks; the state must outlive the screen's use of it.
    TerminalScreen(VTermState* state, int rows, int columns);
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // A row of the shown screen (0 to rows - 1) or of the scrollback (-1 is the newest line);
    // its cells, as many as were kept (a scrollback line leaves out its blank end), else none.
    struct Line {
        const Cell* cells = nullptr;
        int length = 0;
    };
    Line line(int row) const;
    // The cell, or a blank one outside what is kept.
    const Cell& cell(int row, int column) const;
    // The characters a cell shows (base and combining), UTF-32.
    std::u32string characters(const Cell& cell) const;

    int historySize() const { return int(history_.size()); }
    // Lines kept at most; fewer drop the oldest at once.
    void setHistoryLimit(size_t lines);
    size_t historyLimit() const { return historyLimit_; }
    // Lines scrolled off since the start, less those a resize brought back.
    int64_t scrolledOff() const { return scrolledOff_; }

    bool alternate() const { return active_ == 1; }
    bool cursorVisible() const { return cursorVisible_; }
    // The whole screen in reverse video (DECSCNM).
    bool reverseVideo() const { return reverseVideo_; }
    // VTERM_PROP_MOUSE_*: the mouse reports the program asked for.
    int mouseMode() const { return mouseMode_; }

    // A line scrolled off the top (+1) or a resize brought one back (-1): rows of the screen and the
    // scrollback shift by that much.
    std::function<void(int)> onShift;

private:
    using Row = std::vector<Cell>;
    static const VTermStateCallbacks kCallbacks;

    Row& row(int r) { return buffers_[active_][size_t(r)]; }
    Cell blank() const;  // an erased cell in the current pen's colours
    Cell plain() const;  // a cell nothing was ever written to
    void eraseCells(Row& row, int from, int to, bool selective);
    void pushHistory(const Row& row);
    bool popHistory(Row& into);
    void resizeBuffer(std::vector<Row>& buffer, int rows, int columns);
    uint16_t combining(const uint32_t* chars, int count);

    int putglyph(VTermGlyphInfo* info, VTermPos pos);
    int scrollrect(VTermRect rect, int downward, int rightward);
    int moverect(VTermRect dest, VTermRect src);
    int erase(VTermRect rect, int selective);
    int setpenattr(VTermAttr attr, VTermValue* value);
    int settermprop(VTermProp prop, VTermValue* value);
    int resize(int rows, int columns, VTermPos* delta);

    VTermState* state_;
    int rows_;
    int columns_;
    std::vector<Row> buffers_[2];
    int active_ = 0;
    Cell pen_;
    VTermColor defaultFg_{}, defaultBg_{};
    std::deque<std::vector<Cell>> history_;
    size_t historyLimit_ = 10000;
    int64_t scrolledOff_ = 0;
    bool cursorVisible_ = true;
    bool reverseVideo_ = false;
    int mouseMode_ = 0;
    // Combining sequences met so far, shared by every cell that shows one; full, a cell keeps its
    // base character alone.
    std::vector<std::u32string> extras_;
    std::unordered_map<std::u32string, uint16_t> extraIndex_;
    Cell blankCell_;
};

}  // namespace vorn
