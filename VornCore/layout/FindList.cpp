/*
 * Keeps a twelve-row window over a longer list and moves the selection through it; command turns a
 * selector into the step that moved then applies.
 */
#include "VornCore/layout/FindList.h"

#include <algorithm>

namespace vorn::FindList {

// With 20 candidates and 15 selected, min(8, 4) makes row 4 the first, so the selection sits on
// the last row.
int firstVisible(int count, int selected) { return std::max(0, std::min(count - maxRows, selected - (maxRows - 1))); }

int listedRows(int count) { return std::clamp(count, 1, maxRows); }

double panelHeight(int count) { return listedRows(count) * rowH + 3 * pad + fieldH; }

std::optional<Command> command(std::string_view selector) {
    if (selector == "moveDown:" || selector == "insertTab:") return Command::down;
    if (selector == "moveUp:" || selector == "insertBacktab:") return Command::up;
    if (selector == "insertNewline:") return Command::choose;
    if (selector == "cancelOperation:") return Command::cancel;
    return std::nullopt;
}

int moved(Command command, int selected, int count) {
    if (count <= 0) return selected;
    if (command == Command::down) return (selected + 1) % count;
    // Adding count first keeps the remainder from going negative: 0 of 5 becomes 4.
    if (command == Command::up) return (selected + count - 1) % count;
    return selected;
}

}  // namespace vorn::FindList
