/*
 * Builds a display's console window and answers for it in the desk's own types. Most calls simply
 * go on to the ConsoleWindow they are given, and the two list queries copy its rectangles into
 * Rect without moving them. The set of switched-off widgets is a static of ConsoleWindow, so one
 * set serves the consoles of all displays.
 */
#include "Vorn/console/DeskConsoleWindows.h"

#include "Platform/desk/ThermalState.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/windows/DisplayState.h"

namespace vorn {

namespace {

// The console keeps its rectangles in desk coordinates already; only the type differs.
Rect consoleWindowsRect(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }

}  // namespace

// The window gets only the origin of the bounds, while the geometry takes the visible area as
// edges, not as origin and size: an area at x 1440 that is 1440 wide passes 1440 and 2880.
std::shared_ptr<ConsoleWindow> DeskConsoleWindows::make(const DisplayState& display) {
    const CGRect& bounds = display.bounds;
    const CGRect& visible = display.visible;
    auto console = std::make_shared<ConsoleWindow>(
        display.screen, CGPoint{bounds.minX(), bounds.minY()},
        ConsoleWindow::Geometry{visible.minX(), visible.minY(), visible.maxX(), visible.maxY()});
    // The cast goes by number, so ReadoutText::Thermal must keep the same values as what
    // processThermalState returns.
    console->thermalState = [] { return static_cast<ReadoutText::Thermal>(processThermalState()); };
    return console;
}

void DeskConsoleWindows::start() { installCmdW(); }

void DeskConsoleWindows::show(ConsoleWindow& console) { console.orderFrontRegardless(); }

void DeskConsoleWindows::hide(ConsoleWindow& console) { console.orderOut(); }

void DeskConsoleWindows::retire(ConsoleWindow& console) { console.retire(); }

std::vector<Rect> DeskConsoleWindows::clickRects(const ConsoleWindow& console) const {
    std::vector<Rect> out;
    for (const CGRect& r : console.clickRects()) out.push_back(consoleWindowsRect(r));
    return out;
}

std::vector<std::pair<Rect, WindowID>> DeskConsoleWindows::dragRows(const ConsoleWindow& console) const {
    std::vector<std::pair<Rect, WindowID>> out;
    for (const auto& [r, id] : console.dragRows()) out.emplace_back(consoleWindowsRect(r), WindowID(id));
    return out;
}

uint32_t DeskConsoleWindows::windowNumber(const ConsoleWindow& console) const { return console.windowNumber(); }

const std::set<std::string>& DeskConsoleWindows::widgetsOff() const { return ConsoleWindow::widgetsOff; }

// Replaces the whole set and redraws nothing by itself.
void DeskConsoleWindows::setWidgetsOff(const std::set<std::string>& off) { ConsoleWindow::widgetsOff = off; }

}  // namespace vorn
