#include "Platform/ui/Screen.h"

#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

std::vector<Screen> Screen::screens() { return Application::shared().windowServer().screens(); }

std::optional<Screen> Screen::mainScreen() {
    auto list = screens();
    if (list.empty()) return std::nullopt;
    if (auto key = Application::shared().keyWindow()) {
        if (auto s = key->screen()) return s;
    }
    return list.front();
}

Rect deskRectFromAppKit(const Rect& r, double primaryHeight) {
    return Rect(r.minX(), primaryHeight - r.maxY(), r.width(), r.height());
}

Rect appKitRectFromDesk(const Rect& r, double primaryHeight) {
    return Rect(r.minX(), primaryHeight - r.maxY(), r.width(), r.height());
}

Point deskPointFromAppKit(Point p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }
Point appKitPointFromDesk(Point p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }

}  // namespace vorn
