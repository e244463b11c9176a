/*
 * Passes the desk input's calls to the console of the display they name. `of` builds two closures
 * over a weak manager, one finding a single console by key and one visiting them all, and every
 * method goes through one of these without keeping a console between calls. When the manager is
 * gone or the key is unknown the lookup gives null, so setters do nothing and queries answer
 * empty, false or none.
 */
#include "Vorn/console/DisplayConsoles.h"

#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

namespace {

Rect rectOf(const CGRect& r) { return Rect{r.origin.x, r.origin.y, r.size.width, r.size.height}; }

}  // namespace

// The manager is handed this object as its consoleSink, so the closures hold it weakly; a strong
// capture could keep both alive for good.
std::shared_ptr<DisplayConsoles> DisplayConsoles::of(std::weak_ptr<DeskCore> manager) {
    return std::make_shared<DisplayConsoles>(
        [manager](const std::string& key) -> ConsoleWindow* {
            // The lock ends with the lambda while the pointer it returns is bare, so callers use
            // it at once and must not store it.
            auto wm = manager.lock();
            if (!wm) return nullptr;
            auto it = wm->displays.find(key);
            return it == wm->displays.end() ? nullptr : &it->second->console();
        },
        [manager](const std::function<void(ConsoleWindow&)>& each) {
            if (auto wm = manager.lock())
                for (auto& [key, display] : wm->displays) each(display->console());
        });
}

void DisplayConsoles::flash(const std::string& display, const std::string& text, double seconds) {
    if (ConsoleWindow* c = lookup_(display)) c->flash(text, seconds);
}

void DisplayConsoles::flashAll(const std::string& text, double seconds) {
    each_([&](ConsoleWindow& c) { c.flash(text, seconds); });
}

void DisplayConsoles::setDropHint(const std::string& display, const std::optional<std::string>& hint) {
    if (ConsoleWindow* c = lookup_(display)) c->setDropHint(hint);
}

void DisplayConsoles::setDragTarget(const std::string& display, std::optional<WindowID> row, std::optional<int> cell) {
    if (ConsoleWindow* c = lookup_(display)) c->setDragTarget(row, cell);
}

bool DisplayConsoles::hasDragTarget(const std::string& display) const {
    ConsoleWindow* c = lookup_(display);
    return c && (c->s.dragTargetRow || c->s.dragTargetCell);
}

// An id that is already armed returns before relayoutRail, so repeated calls cost no layout.
// Passing none disarms.
void DisplayConsoles::setTradeArmed(const std::string& display, std::optional<WindowID> id) {
    ConsoleWindow* c = lookup_(display);
    if (!c || c->s.tradeArmed == id) return;
    c->s.tradeArmed = id;
    c->relayoutRail();
}

std::optional<WindowID> DisplayConsoles::tradeArmed(const std::string& display) const {
    ConsoleWindow* c = lookup_(display);
    return c ? c->s.tradeArmed : std::nullopt;
}

std::vector<std::pair<Rect, WindowID>> DisplayConsoles::dragRows(const std::string& display) const {
    std::vector<std::pair<Rect, WindowID>> out;
    if (ConsoleWindow* c = lookup_(display))
        for (const auto& [rect, id] : c->dragRows()) out.emplace_back(rectOf(rect), id);
    return out;
}

std::optional<int> DisplayConsoles::stripCell(const std::string& display, Point p) const {
    ConsoleWindow* c = lookup_(display);
    return c ? c->stripCell(CGPoint{p.x, p.y}) : std::nullopt;
}

// An empty rectangle is answered as none, so callers never take it for a real area.
std::optional<Rect> DisplayConsoles::appRect(const std::string& display) const {
    ConsoleWindow* c = lookup_(display);
    if (!c || c->s.appRect.isEmpty()) return std::nullopt;
    return rectOf(c->s.appRect);
}

}  // namespace vorn
