// The consoles' part of the bar tap's hit-test data: the rectangles a click on a console means
// something, and its window rows with their windows, so that a press there is the chrome's and a row
// dragged out of a console carries its window. Nothing of a console shows while the chrome is off or
// the plain look is on, so both lists are empty then.
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void DeskCore::publishConsoleRects() {
    std::vector<Rect> rows;
    std::vector<BarDragTap::DragRow> dragRows;
    if (chromeOn && !Theme::plain) {
        for (const auto& key : displayOrder) {
            auto found = displays.find(key);
            if (found == displays.end()) continue;
            ConsoleWindow& console = found->second->console();
            for (const Rect& r : consoleWindows->clickRects(console)) rows.push_back(r);
            for (const auto& [r, id] : consoleWindows->dragRows(console)) dragRows.push_back({r, id});
        }
    }
    barTap->feedRows(std::move(rows), std::move(dragRows));
}

}  // namespace vorn
