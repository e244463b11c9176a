// The desk's side of the bar event tap: the flags it reads from the tap, and the chrome's and the
// consoles' hit-test data it feeds it after every redraw.
#include <unistd.h>

#include "Vorn/theme/Theme.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ListedWindows.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

// Other applications' visible ordinary windows, front to back (empty when the list is unreadable).
std::vector<Rect> barTapForeignRects() {
    std::vector<Rect> out;
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly);
    if (!list) return out;
    const int64_t me = ::getpid();
    for (const ListedWindow& w : *list) {
        if (w.pid == me || w.layer.value_or(0) != 0 || (w.alpha && *w.alpha <= 0.05) || !w.bounds) continue;
        if (w.bounds->w < 80 || w.bounds->h < 60) continue;
        out.push_back(*w.bounds);
    }
    return out;
}

}  // namespace

bool DeskCore::isDragging() const { return barTap->isDragging(); }

bool DeskCore::handOnWindow() const { return barTap->handOnWindow(); }

void DeskCore::feedBarTap() {
    const bool barsShown = chromeOn && !Theme::plain && gapScale != GapScale::off;
    std::vector<HandleBar> bars;
    std::vector<Rect> visible, pass, frames;
    std::set<WindowID> tiles;
    for (const auto& [key, display] : displays) {
        if (barsShown)
            for (const HandleBar& bar : display->handles().bars()) bars.push_back(bar);
        const CGRect& v = display->visible;
        visible.push_back(Rect{v.minX(), v.minY(), v.width(), v.height()});
        if (auto strip = display->dockPass()) pass.push_back(*strip);
        // Floating windows first: they lie over the tiles.
        for (const auto& [id, record] : windows)
            if (record.floating && record.display == key)
                if (auto known = knownFrames.find(id); known != knownFrames.end()) frames.push_back(known->second);
        for (const auto& [id, frame] : display->effectiveFrames) {
            frames.push_back(frame);
            tiles.insert(id);
        }
    }
    barTap->feedChrome(std::move(bars), std::move(visible), std::move(pass), barTapForeignRects(), std::move(frames),
                       std::move(tiles));
}

// The consoles' part of the hit-test data: the rectangles a click on a console means something, and
// its window rows with their windows, so that a press there is the chrome's and a row dragged out of a
// console carries its window. Nothing of a console shows while the chrome is off or the plain look is
// on, so both lists are empty then.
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
