#pragma once
// The user's drags on the desk and the two-click trade, as a part of the desk: a dragged resize bar
// moves its split live, a hyper drag carries a managed window to another tile or display, a window
// row dragged out of the console lands on a workspace cell or trades places with another row, and a
// trade armed on one row swaps with the next row clicked (Vorn/tiling/UserDrags.cpp, Trade.cpp;
// the bar event tap's callbacks come here, Vorn/tiling/BarTapCallbacks.cpp). Owned by the window manager and made
// with it; main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/layout/Geometry.h"
#include "VornCore/windows/HandleBar.h"

namespace vorn {

class DisplayState;
class DeskCore;

class DeskDrags {
public:
    explicit DeskDrags(DeskCore& wm) : wm(wm) {}
    DeskDrags(const DeskDrags&) = delete;
    DeskDrags& operator=(const DeskDrags&) = delete;

    // The desk whose windows are dragged; it owns this part.
    DeskCore& wm;

    // A resize bar dragged by `px`: the split moves at once, the layout follows at most every 0.033 s.
    void dragResize(const HandleBar& bar, double px);
    bool dragLayoutPending = false;

    // The hyper drag of a managed window: where it started and where the pointer took it.
    struct HyperDrag {
        WindowID id = 0;
        Rect start;
        Point at;
    };
    std::optional<HyperDrag> hyperDrag;
    std::optional<WindowID> hyperDragBegin(Point p);
    void hyperDragMove(WindowID id, Point p);
    void hyperDragEnd(WindowID id, Point p);
    // The managed window frontmost under a desk point, skipping the chrome; none when the
    // frontmost window there is not managed.
    std::optional<WindowID> topmostManagedAt(Point p);
    // The tile of the display's last arrangement under the point, other than `excluding`.
    std::optional<WindowID> dropTarget(Point p, DisplayState& display, WindowID excluding);
    void showDropFeedback(WindowID id, Point p, DisplayState& display);
    void clearDropFeedback();

    // A window row dragged out of the console.
    void rowDragStart(WindowID id, DisplayState& display);
    void rowDragMove(WindowID id, Point p);
    void rowDragEnd(WindowID id, Point p);
    // The first draggable console row under the point that belongs to another window.
    std::optional<WindowID> rowUnder(DisplayState& display, Point p, WindowID excluding);

    // The trade: the first click arms a tile of a display (8 s), the second swaps it with another.
    struct TradeArm {
        WindowID id = 0;
        std::string display;
    };
    std::optional<TradeArm> tradeArmed;
    std::optional<uint64_t> tradeTimeout;
    void tradeClick(WindowID id, DisplayState& display);
    void clearTrade();
};

}  // namespace vorn
