/*
 * Holds the cells of both screens and the scrollback, changed by libvterm through the callback
 * table. Attribute callbacks update a pen, which later glyphs copy whole and erases take their
 * colours from, so the order of the calls matters. Lines leave the main screen through
 * pushHistory(), on a scroll or when the screen gets shorter, and return through popHistory() when
 * it grows; both keep the scrolled-off count and tell onShift. Reading goes through line() and
 * cell(), with rows from 0 on the active screen and negative ones in the scrollback.
 */
#include "Platform/terminal/TerminalScreen.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// A cell refers to its combining marks by a 16-bit number in which 0 means none, so 1 to 65535 are
// the entries it can name.
constexpr size_t kMaxCombining = 0xFFFF;

TerminalScreen& self(void* user) { return *static_cast<TerminalScreen*>(user); }

// Blank means nothing to see: a reversed empty cell shows as a block and a coloured background is
// visible, so neither counts. A written space is not blank either, as its character is not 0.
bool isBlank(const TerminalScreen::Cell& c) {
    return c.ch == 0 && c.extra == 0 && (c.attrs & TerminalScreen::reverse) == 0 && VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
}

}  // namespace

// libvterm calls these on every glyph, scroll and erase; they go straight to the members.
const VTermStateCallbacks TerminalScreen::kCallbacks = {
    [](VTermGlyphInfo* info, VTermPos pos, void* user) { return self(user).putglyph(info, pos); },
    nullptr,  // movecursor: the cursor is read from the state when drawn
    [](VTermRect rect, int down, int right, void* user) { return self(user).scrollrect(rect, down, right); },
    [](VTermRect dest, VTermRect src, void* user) { return self(user).moverect(dest, src); },
    [](VTermRect rect, int selective, void* user) { return self(user).erase(rect, selective); },
    // initpen, at a full reset: each attribute follows through setpenattr; the reverse screen
    // ends, which the state does not tell as a property.
    [](void* user) {
        self(user).reverseVideo_ = false;
        return 1;
    },
    [](VTermAttr attr, VTermValue* value, void* user) { return self(user).setpenattr(attr, value); },
    [](VTermProp prop, VTermValue* value, void* user) { return self(user).settermprop(prop, value); },
    nullptr,  // bell
    [](int rows, int columns, VTermPos* delta, void* user) { return self(user).resize(rows, columns, delta); },
    // Line sizes (DECDWL, DECDHL) are kept by the state; the cells are drawn at one size.
    [](int, const VTermLineInfo*, const VTermLineInfo*, void*) { return 1; },
};

TerminalScreen::TerminalScreen(VTermState* state, int rows, int columns) : state_(state), rows_(rows), columns_(columns) {
    vterm_state_get_default_colors(state_, &defaultFg_, &defaultBg_);
    // The flags let cells filled from these colours pass the default tests in isBlank() and
    // rgbOf().
    defaultFg_.type |= VTERM_COLOR_DEFAULT_FG;
    defaultBg_.type |= VTERM_COLOR_DEFAULT_BG;
    pen_ = plain();
    blankCell_ = plain();
    // The main screen's rows alone are made here; settermprop() makes the alternate ones when a
    // program first asks for them.
    resizeBuffer(buffers_[0], rows_, columns_);
    // libvterm keeps this pointer and hands it back as `user`, so the object must stay at its
    // address while callbacks can come. Registering comes last, once there are rows to write to.
    vterm_state_set_callbacks(state_, &kCallbacks, this);
}

TerminalScreen::Cell TerminalScreen::plain() const {
    Cell c;
    c.fg = defaultFg_;
    c.bg = defaultBg_;
    return c;
}

// Erased cells take the pen's colours but not its attributes, so clearing under a blue background
// paints blue without spreading underline or reverse.
TerminalScreen::Cell TerminalScreen::blank() const {
    Cell c;
    c.fg = pen_.fg;
    c.bg = pen_.bg;
    return c;
}

TerminalScreen::Line TerminalScreen::line(int r) const {
    if (r >= 0 && r < rows_) {
        const Row& cells = buffers_[active_][size_t(r)];
        return Line{cells.data(), int(cells.size())};
    }
    if (r < 0 && -r <= historySize()) {
        // Row -1 is the last element and -historySize() the first. The pointer holds until the
        // screen or the scrollback next changes.
        const auto& cells = history_[history_.size() - size_t(-r)];
        return Line{cells.data(), int(cells.size())};
    }
    return {};
}

const TerminalScreen::Cell& TerminalScreen::cell(int r, int column) const {
    const Line l = line(r);
    // Scrollback lines are stored without trailing blanks and keep their old width through a
    // resize, so a column past the end is normal and reads as blank.
    if (column < 0 || column >= l.length) return blankCell_;
    return l.cells[column];
}

std::u32string TerminalScreen::characters(const Cell& c) const {
    std::u32string out;
    if (c.ch == 0 || c.ch == kContinuation) return out;
    out.push_back(c.ch);
    // The number is one more than the place in extras_, so 1 names extras_[0].
    if (c.extra > 0 && size_t(c.extra) <= extras_.size()) out += extras_[c.extra - 1];
    return out;
}

void TerminalScreen::setHistoryLimit(size_t lines) {
    historyLimit_ = lines;
    while (history_.size() > historyLimit_) history_.pop_front();
}

// Equal runs of marks share one entry: the first "e" with an acute accent adds it, and any other
// letter with that accent gets the same number. When the table is full, a new run returns 0 and
// the character is kept without its marks.
uint16_t TerminalScreen::combining(const uint32_t* chars, int count) {
    std::u32string key(chars, chars + count);
    if (auto it = extraIndex_.find(key); it != extraIndex_.end()) return it->second;
    if (extras_.size() >= kMaxCombining) return 0;
    extras_.push_back(key);
    const auto index = uint16_t(extras_.size());
    extraIndex_.emplace(std::move(key), index);
    return index;
}

int TerminalScreen::putglyph(VTermGlyphInfo* info, VTermPos pos) {
    if (pos.row < 0 || pos.row >= rows_ || pos.col < 0 || pos.col >= columns_) return 0;
    Row& cells = row(pos.row);
    Cell& c = cells[size_t(pos.col)];
    // The pen is copied first because it overwrites the whole cell, character and marks included.
    c = pen_;
    c.ch = info->chars[0];
    int count = 1;
    while (count < VTERM_MAX_CHARS_PER_CELL && info->chars[count]) ++count;
    c.extra = count > 1 ? combining(info->chars + 1, count - 1) : 0;
    if (info->protected_cell) c.attrs |= protectedCell;
    // The right half takes the pen too, so the background covers both columns.
    for (int k = 1; k < info->width && pos.col + k < columns_; ++k) {
        Cell& half = cells[size_t(pos.col + k)];
        half = pen_;
        half.ch = kContinuation;
    }
    return 1;
}

void TerminalScreen::eraseCells(Row& cells, int from, int to, bool selective) {
    const Cell erased = blank();
    for (int col = std::max(0, from); col < to && col < int(cells.size()); ++col) {
        // A selective erase passes over the cells that putglyph() marked as protected.
        if (selective && (cells[size_t(col)].attrs & protectedCell)) continue;
        cells[size_t(col)] = erased;
    }
}

int TerminalScreen::erase(VTermRect rect, int selective) {
    for (int r = std::max(0, rect.start_row); r < rect.end_row && r < rows_; ++r)
        eraseCells(row(r), rect.start_col, rect.end_col, selective != 0);
    return 1;
}

// Whole-width vertical scrolls, the line feed at the bottom among them, rotate the rows; lines
// leaving the top of the main screen go to the scrollback. Anything else libvterm carries out
// through moverect and erase.
int TerminalScreen::scrollrect(VTermRect rect, int downward, int rightward) {
    if (rightward != 0 || rect.start_col != 0 || rect.end_col != columns_ || downward == 0) return 0;
    const int top = std::max(0, rect.start_row), bottom = std::min(rows_, rect.end_row);
    const int height = bottom - top;
    if (height <= 0) return 1;
    auto& rowsOf = buffers_[active_];
    const auto first = rowsOf.begin() + top, last = rowsOf.begin() + bottom;
    // A scroll longer than the region clears it: 9 lines in a region of 5 becomes 5, the rotation
    // changes nothing and the five rows are erased.
    const int n = std::min(std::abs(downward), height);
    if (downward > 0) {
        // The lines are saved before the rotation, while they still stand at the top. A region
        // inside the screen, or the alternate screen, saves nothing.
        if (top == 0 && active_ == 0)
            for (int r = 0; r < n; ++r) pushHistory(rowsOf[size_t(r)]);
        // On 24 rows scrolled by one, row 0 becomes row 23 with its old cells, which the loop
        // below then erases.
        std::rotate(first, first + n, last);
        for (int r = bottom - n; r < bottom; ++r) eraseCells(row(r), 0, columns_, false);
    } else {
        std::rotate(first, last - n, last);
        for (int r = top; r < top + n; ++r) eraseCells(row(r), 0, columns_, false);
    }
    return 1;
}

int TerminalScreen::moverect(VTermRect dest, VTermRect src) {
    const int width = std::min(src.end_col - src.start_col, dest.end_col - dest.start_col);
    const int height = std::min(src.end_row - src.start_row, dest.end_row - dest.start_row);
    if (width <= 0 || height <= 0) return 1;
    auto copyRow = [&](int k) {
        const int from = src.start_row + k, to = dest.start_row + k;
        if (from < 0 || from >= rows_ || to < 0 || to >= rows_) return;
        if (src.start_col < 0 || dest.start_col < 0 || src.start_col + width > columns_ || dest.start_col + width > columns_)
            return;
        // memmove, because both ranges may overlap in one row when characters are inserted or
        // deleted. It copies raw bytes, so Cell must stay trivially copyable.
        std::memmove(row(to).data() + dest.start_col, row(from).data() + src.start_col, size_t(width) * sizeof(Cell));
    };
    // Overlapping rows are copied in the order that reads each before it is written.
    if (dest.start_row <= src.start_row)
        for (int k = 0; k < height; ++k) copyRow(k);
    else
        for (int k = height - 1; k >= 0; --k) copyRow(k);
    return 1;
}

int TerminalScreen::setpenattr(VTermAttr attr, VTermValue* value) {
    auto flag = [&](uint16_t bit) {
        pen_.attrs = value->boolean ? uint16_t(pen_.attrs | bit) : uint16_t(pen_.attrs & ~bit);
    };
    auto field = [&](int shift, int mask) {
        // The old number is cleared before the new one goes in; without that, going from underline
        // 1 to 2 would leave 3.
        pen_.attrs = uint16_t((pen_.attrs & ~(mask << shift)) | ((value->number & mask) << shift));
    };
    switch (attr) {
    case VTERM_ATTR_BOLD: flag(bold); break;
    case VTERM_ATTR_UNDERLINE: field(underlineShift, 3); break;
    case VTERM_ATTR_ITALIC: flag(italic); break;
    case VTERM_ATTR_BLINK: flag(blink); break;
    case VTERM_ATTR_REVERSE: flag(reverse); break;
    case VTERM_ATTR_STRIKE: flag(strike); break;
    case VTERM_ATTR_FONT: field(fontShift, 15); break;
    case VTERM_ATTR_FOREGROUND: pen_.fg = value->color; break;
    case VTERM_ATTR_BACKGROUND: pen_.bg = value->color; break;
    default: return 0;
    }
    return 1;
}

int TerminalScreen::settermprop(VTermProp prop, VTermValue* value) {
    switch (prop) {
    case VTERM_PROP_ALTSCREEN: {
        const int wanted = value->boolean ? 1 : 0;
        // Made at the present size; from then on resize() keeps it in step, also while the main
        // screen is shown.
        if (wanted == 1 && buffers_[1].empty()) resizeBuffer(buffers_[1], rows_, columns_);
        active_ = wanted;
        break;
    }
    case VTERM_PROP_CURSORVISIBLE: cursorVisible_ = value->boolean; break;
    case VTERM_PROP_REVERSE: reverseVideo_ = value->boolean; break;
    case VTERM_PROP_MOUSE: mouseMode_ = value->number; break;
    default: break;
    }
    return 1;
}

void TerminalScreen::resizeBuffer(std::vector<Row>& buffer, int rows, int columns) {
    const Cell fresh = plain();
    buffer.resize(size_t(rows));
    for (Row& cells : buffer) {
        // A wide character whose right half falls off the new edge goes with it.
        if (cells.size() > size_t(columns) && columns > 0 && cells[size_t(columns)].ch == kContinuation)
            cells[size_t(columns) - 1] = fresh;
        // Rows that buffer.resize() added are still empty and get their whole width here, in
        // default colours whatever the pen holds.
        cells.resize(size_t(columns), fresh);
    }
}

int TerminalScreen::resize(int rows, int columns, VTermPos* delta) {
    auto& main = buffers_[0];
    if (active_ == 0 && rows < rows_) {
        // Fewer rows: blank rows below the cursor go first, then lines leave the top for the
        // scrollback, so the cursor's row stays on the screen.
        VTermPos cursor{};
        vterm_state_get_cursorpos(state_, &cursor);
        // Going from 24 rows to 20 with the cursor on row 21 and blank rows 22 and 23, keep stops
        // at 22. Two lines then go to the scrollback and the cursor moves to row 19.
        int keep = rows_;
        while (keep > rows && keep - 1 != cursor.row &&
               std::all_of(main[size_t(keep - 1)].begin(), main[size_t(keep - 1)].end(), isBlank))
            --keep;
        const int out = keep - rows;
        if (out > 0) {
            for (int r = 0; r < out; ++r) pushHistory(main[size_t(r)]);
            main.erase(main.begin(), main.begin() + out);
            delta->row -= out;
        }
    }
    // This cuts the blank rows counted out above, or adds fresh ones at the bottom, which the loop
    // below trades for scrollback lines.
    resizeBuffer(main, rows, columns);
    if (!buffers_[1].empty()) resizeBuffer(buffers_[1], rows, columns);
    const int grown = rows - rows_;
    rows_ = rows;
    columns_ = columns;
    if (active_ == 0 && grown > 0) {
        // More rows: the newest scrolled-off lines come back above what the screen shows.
        for (int k = 0; k < grown; ++k) {
            Row back;
            if (!popHistory(back)) break;
            back.resize(size_t(columns), plain());
            // A fresh row leaves the bottom for each line put in at the top, so the height stays
            // right. Growing by 2 with one line kept brings back that line, moves the cursor down
            // by 1 and leaves one empty row below.
            main.pop_back();
            main.insert(main.begin(), std::move(back));
            ++delta->row;
        }
    }
    return 1;
}

void TerminalScreen::pushHistory(const Row& cells) {
    // With a limit of 0 nothing is stored, yet the line is still counted and reported, since the
    // rows have moved all the same.
    if (historyLimit_ > 0) {
        size_t length = cells.size();
        while (length > 0 && isBlank(cells[length - 1])) --length;
        std::vector<Cell> kept;
        if (history_.size() >= historyLimit_) {
            kept = std::move(history_.front());  // its storage is reused
            history_.pop_front();
        }
        kept.assign(cells.begin(), cells.begin() + long(length));
        history_.push_back(std::move(kept));
    }
    ++scrolledOff_;
    // Told last, when the line is already stored: shiftLinks() compares rows with historySize()
    // and would drop a span on the oldest line if the count were still behind.
    if (onShift) onShift(1);
}

// Undoes one pushHistory(), count included, so scrolledOff() plus a row still names the same line.
// The line comes back as trimmed; resize() widens it.
bool TerminalScreen::popHistory(Row& into) {
    if (history_.empty()) return false;
    into = std::move(history_.back());
    history_.pop_back();
    --scrolledOff_;
    if (onShift) onShift(-1);
    return true;
}

}  // namespace vorn
