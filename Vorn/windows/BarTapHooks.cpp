// The window manager's side of the bar event tap: the twelve callbacks it installs, the flags it reads
// from the tap, and the chrome's hit-test data it feeds it after every redraw.
#include <unistd.h>

#include "Vorn/theme/Theme.h"
#include "Vorn/tiling/HandlesWindow.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ListedWindows.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

bool WindowManager::isDragging() const { return barTap->isDragging(); }

bool WindowManager::handOnWindow() const { return barTap->handOnWindow(); }

void WindowManager::installBarTapCallbacks() {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    BarDragTap& tap = *barTap;
    tap.onDrag = [weak](const HandleBar& bar, double px) {
        if (auto self = weak.lock()) self->dragResize(bar, px);
    };
    tap.onEnd = [weak] {
        if (auto self = weak.lock()) self->applyLayout(true);
    };
    tap.onRailClick = [weak](Point p, bool shift) {
        if (auto self = weak.lock(); self && self->railClick) self->railClick(p, shift);
    };
    tap.onRailRightClick = [weak](Point p) {
        if (auto self = weak.lock(); self && self->railRightClick) self->railRightClick(p);
    };
    tap.onHyperDragStart = [weak](Point p) -> std::optional<WindowID> {
        if (auto self = weak.lock()) return self->hyperDragBegin(p);
        return std::nullopt;
    };
    tap.onHyperDragMove = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->hyperDragMove(id, p);
    };
    tap.onHyperDragEnd = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->hyperDragEnd(id, p);
    };
    tap.onRowDragStart = [weak](WindowID id) {
        if (auto self = weak.lock())
            if (DisplayState* display = self->display(id)) self->rowDragStart(id, *display);
    };
    tap.onRowDragMove = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->rowDragMove(id, p);
    };
    tap.onRowDragEnd = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->rowDragEnd(id, p);
    };
    tap.onHandDragged = [weak] {
        if (auto self = weak.lock()) self->handDragging = true;
    };
    tap.onHandLifted = [weak] {
        if (auto self = weak.lock()) self->handLifted();
    };
}

std::vector<Rect> WindowManager::foreignRects() {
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

void WindowManager::feedBarTap() {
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
    barTap->feedChrome(std::move(bars), std::move(visible), std::move(pass), foreignRects(), std::move(frames),
                       std::move(tiles));
}

}  // namespace vorn
