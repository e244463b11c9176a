// The consoles' part of the bar tap's hit-test data: the rectangles a click on a console means
// something, and its window rows with their windows, so that a press there is the chrome's and a row
// dragged out of a console carries its window. Nothing of a console shows while the chrome is off or
// the plain look is on, so both lists are empty then.
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::publishConsoleRects() {
    std::vector<Rect> rows;
    std::vector<BarDragTap::DragRow> dragRows;
    if (chromeOn && !Theme::plain) {
        for (const auto& key : displayOrder) {
            auto found = displays.find(key);
            if (found == displays.end()) continue;
            ConsoleWindow& console = found->second->console();
            for (const CGRect& r : console.clickRects()) rows.push_back(Rect{r.minX(), r.minY(), r.width(), r.height()});
            for (const auto& [r, id] : console.dragRows())
                dragRows.push_back({Rect{r.minX(), r.minY(), r.width(), r.height()}, WindowID(id)});
        }
    }
    barTap->feedRows(std::move(rows), std::move(dragRows));
}

}  // namespace vorn
