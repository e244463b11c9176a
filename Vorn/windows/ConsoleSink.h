#pragma once
// What the window manager's desk input asks of the console chrome of its displays: flashes, the
// drop hint in the application label, the drag-target mark on a window row or workspace cell, the
// armed trade row, and where the draggable rows, the workspace cells and the application-name slot
// are. Displays are named by key and points are desk points. The console chrome implements it; tests
// record the calls.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VornCore/geometry/Rect.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;

    // A flash on one display's console, or on every console.
    virtual void flash(const std::string& display, const std::string& text, double seconds) = 0;
    virtual void flashAll(const std::string& text, double seconds) = 0;
    // The application label's drop hint; absent restores the last application name (or "—").
    virtual void setDropHint(const std::string& display, const std::optional<std::string>& hint) = 0;
    // Marks a window row or a workspace cell as the drag target; both absent clears the mark.
    virtual void setDragTarget(const std::string& display, std::optional<WindowID> row, std::optional<int> cell) = 0;
    virtual bool hasDragTarget(const std::string& display) const = 0;
    // The armed trade row (absent: none), redrawing the window list when it changes.
    virtual void setTradeArmed(const std::string& display, std::optional<WindowID> id) = 0;
    virtual std::optional<WindowID> tradeArmed(const std::string& display) const = 0;
    // The window rows that can be dragged, with their desk rectangles, top to bottom.
    virtual std::vector<std::pair<Rect, WindowID>> dragRows(const std::string& display) const = 0;
    // The workspace cell (0-8) under a desk point.
    virtual std::optional<int> stripCell(const std::string& display, Point p) const = 0;
    // The application-name slot in desk coordinates, when the console shows one.
    virtual std::optional<Rect> appRect(const std::string& display) const = 0;
};

// How long the desk's own flashes (a trade, a drag's end, a pin, a workspace assignment) stay up.
inline constexpr double deskFlashSeconds = 2.2;

// A flash on every console for that long; nothing while no console chrome is installed.
inline void flashEveryConsole(const std::shared_ptr<ConsoleSink>& sink, const std::string& text) {
    if (sink) sink->flashAll(text, deskFlashSeconds);
}

}  // namespace vorn
