// A window's occlusion state, from the server's window list: what is left of its frame on the
// displays once every window in front of it has taken away what it covers.
#include <vector>

#include "Platform/desk/CGGeometry.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

namespace {

bool empty(const CGRect& r) { return r.isNull() || r.width() <= 0 || r.height() <= 0; }

// The parts of `r` outside `cut`: up to four rectangles.
void subtract(const CGRect& r, const CGRect& cut, std::vector<CGRect>& out) {
    const CGRect hit = r.intersection(cut);
    if (empty(hit)) {
        out.push_back(r);
        return;
    }
    const CGRect parts[] = {
        CGRect(r.minX(), r.minY(), r.width(), hit.minY() - r.minY()),          // above the cut
        CGRect(r.minX(), hit.maxY(), r.width(), r.maxY() - hit.maxY()),        // below it
        CGRect(r.minX(), hit.minY(), hit.minX() - r.minX(), hit.height()),     // left of it
        CGRect(hit.maxX(), hit.minY(), r.maxX() - hit.maxX(), hit.height()),   // right of it
    };
    for (const CGRect& p : parts)
        if (!empty(p)) out.push_back(p);
}

}  // namespace

bool Window::occlusionVisible() const {
    if (!visible_ || !link_) return false;
    const CGRect frame = deskFrame();
    std::vector<CGRect> left;
    for (const NSScreen& s : link_->screens()) {
        const CGRect on = frame.intersection(deskRectFromAppKit(s.frame, primaryHeight_));
        if (!empty(on)) left.push_back(on);
    }
    for (const ServerWindow& w : link_->windowList()) {
        if (left.empty()) break;
        if (w.number == number_) return true;  // nothing further down the list is in front
        if (!w.onScreen || w.alpha < 1) continue;
        if (w.own) {
            const Window* mine = Application::shared().windowWithNumber(w.number);
            if (!mine || !mine->isOpaque) continue;
        }
        std::vector<CGRect> next;
        for (const CGRect& r : left) subtract(r, w.frame, next);
        left = std::move(next);
    }
    return !left.empty();
}

}  // namespace vorn
