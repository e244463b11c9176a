/*
 * Builds the text rows of two keyboard cards and works out where the rows of a card go. The entry
 * builders know nothing of layout, and cardGeometry sees only a count. The two halves meet through
 * order: slot i is the place for entry i.
 */
#include "VornCore/hotkeys/KeyCard.h"

#include "VornCore/text/RawValue.h"

namespace vorn::Hotkeys {

std::vector<CardEntry> cheatSheetEntries(const std::function<std::string(Action)>& label) {
    std::vector<CardEntry> out;
    for (Action a : allCases<Action>()) {
        if (a == Action::ws1) {
            out.push_back({"\u27261\u20139", "go to workspace"});
        } else if (a == Action::mv1) {
            out.push_back({"\u2726\u21E71\u20139", "move window to workspace"});
        } else if (rawValue(a) <= rawValue(Action::ring)) {
            // The chord ends at the label's first space, and a label without one is taken whole.
            // ws2 to ws9 and mv2 to mv9 have raw values above ring, so they get no row of their
            // own; the two range rows stand for them.
            std::string text = label(a);
            out.push_back({text.substr(0, text.find(' ')), std::string(desc(a))});
        }
    }
    return out;
}

std::vector<CardEntry> leaderCardEntries(const std::vector<LeaderEntry>& entries) {
    std::vector<CardEntry> out;
    for (auto& e : entries) out.push_back({e.display, std::string(desc(e.action))});
    return out;
}

CardGeometry cardGeometry(std::size_t entries, std::size_t columns) {
    CardGeometry g;
    if (columns == 0) columns = 1;
    // Rounds up, so a part-filled last column still counts: 49 entries in 3 columns need 17 rows,
    // and entry 17 opens column 1 at row 0.
    g.rows = (entries + columns - 1) / columns;
    g.width = double(columns) * CardGeometry::columnWidth + 32;
    g.height = double(g.rows) * CardGeometry::rowHeight + CardGeometry::headerHeight + 32;
    g.header = {0, 0, g.width, CardGeometry::headerHeight};
    g.title = {16, CardGeometry::headerHeight - 7 - 20, g.width - 32, 20};
    for (std::size_t i = 0; i < entries; ++i) {
        CardGeometry::Slot s;
        s.column = i / g.rows;
        s.row = i % g.rows;
        // Rows step down from 50 pt under the top edge; a label is 17 high and sits 4 pt above
        // the foot of its 22 pt row.
        double top = 50 + CardGeometry::rowHeight * double(s.row + 1) - 4 - 17;
        double x = double(s.column) * CardGeometry::columnWidth;
        s.keyFrame = {x + 16, top, 86, 17};
        s.descriptionFrame = {x + 106, top, 154, 17};
        g.slots.push_back(s);
    }
    return g;
}

}  // namespace vorn::Hotkeys
