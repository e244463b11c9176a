#pragma once
// The user's drags on the desk and the two-click trade, as a part of the desk: a dragged resize bar
// moves its split live, a hyper drag carries a managed window to another tile or display, a window
// row dragged out of the console lands on a workspace cell or trades places with another row, a
// trade armed on one row swaps with the next row clicked (Vorn/tiling/UserDrags.cpp, Trade.cpp),
// and a tile the user's hand moved or resized is taken where the hand lets go
// (Vorn/tiling/UserMoves.cpp). The bar event tap's callbacks come here
// (Vorn/tiling/BarTapCallbacks.cpp). Owned by the window manager and made with it; main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "VornCore/layout/Geometry.h"
#include "VornCore/windows/HandleBar.h"

namespace vorn {

class DisplayState;
class DeskCore;
struct Managed;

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

    // ---- The user's hand on a window (Vorn/tiling/UserMoves.cpp).
    // A dragged gesture is under way as the main loop hears it: set when the tap tells the press
    // became a drag, cleared at its release, so the window reports posted between the two belong to
    // the drag however late the main loop reads them.
    bool handDragging = false;
    // Windows the user's hand drags while the button is down, true for a resize (else a move); what
    // the drag means is decided once, where it ends.
    std::map<WindowID, bool> heldDrags;
    // The dragged gesture ended: each held drag's window is read and its move or resize taken.
    void handLifted();
    // What the user's resize or move of a tile means, given the frame read back.
    void userResizeRead(WindowID id, std::optional<Rect> frame, bool fullScreen, const Managed& before);
    void userMoveRead(WindowID id, std::optional<Rect> frame);
    void userResized(WindowID id, const Rect& frame);
    void userMoved(WindowID id, const Rect& frame);

    // Installs the bar tap's twelve callbacks, each holding the desk weakly
    // (Vorn/tiling/BarTapCallbacks.cpp).
    void installBarTapCallbacks();
};

}  // namespace vorn
