/*
 * Passes the window manager's console calls on to the console windows, addressed by display key.
 * Most methods go through `console`, which looks up the manager, the feed and the console afresh
 * on each call and keeps no pointer, so a console that went away is not used again. When any of
 * them is missing, setters do nothing and queries answer false, none or an empty list.
 */
#include "Vorn/shell/ConsoleFeedSink.h"

#include "Vorn/console/ConsoleFeed.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {
Rect rect(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }
}  // namespace

ConsoleFeedSink::ConsoleFeedSink(std::weak_ptr<WindowManager> wm, std::function<ConsoleFeed*()> feed)
    : wm_(std::move(wm)), feed_(std::move(feed)) {}

ConsoleWindow* ConsoleFeedSink::console(const std::string& display) const {
    auto wm = wm_.lock();
    ConsoleFeed* feed = feed_ ? feed_() : nullptr;
    if (!wm || !feed) return nullptr;
    auto found = wm->displays.find(display);
    if (found == wm->displays.end()) return nullptr;
    // The key is matched to a console by position: bounds starting at x 1920 with width 2560 ask
    // the feed for the console at x 3200, the middle.
    const CGRect& b = found->second->bounds;
    return feed->consoleAt(CGPoint{b.midX(), b.midY()});
}

void ConsoleFeedSink::flash(const std::string& display, const std::string& text, double seconds) {
    if (auto* c = console(display)) c->flash(text, seconds);
}

void ConsoleFeedSink::flashAll(const std::string& text, double seconds) {
    // Goes to the feed directly, so it works without the manager or a known display.
    ConsoleFeed* feed = feed_ ? feed_() : nullptr;
    if (!feed) return;
    for (const auto& c : feed->consoles()) c->flash(text, seconds);
}

void ConsoleFeedSink::setDropHint(const std::string& display, const std::optional<std::string>& hint) {
    if (auto* c = console(display)) c->setDropHint(hint);
}

void ConsoleFeedSink::setDragTarget(const std::string& display, std::optional<WindowID> row, std::optional<int> cell) {
    if (auto* c = console(display)) c->setDragTarget(row, cell);
}

bool ConsoleFeedSink::hasDragTarget(const std::string& display) const {
    auto* c = console(display);
    return c && (c->s.dragTargetRow || c->s.dragTargetCell);
}

void ConsoleFeedSink::setTradeArmed(const std::string& display, std::optional<WindowID> id) {
    auto* c = console(display);
    // An unchanged mark stops here and spares the console a rebuild. Otherwise `setWindows` gets
    // the last items again, since only the mark differs.
    if (!c || c->s.tradeArmed == id) return;
    c->s.tradeArmed = id;
    c->setWindows(c->s.lastItems);
}

std::optional<WindowID> ConsoleFeedSink::tradeArmed(const std::string& display) const {
    auto* c = console(display);
    return c ? c->s.tradeArmed : std::nullopt;
}

std::vector<std::pair<Rect, WindowID>> ConsoleFeedSink::dragRows(const std::string& display) const {
    std::vector<std::pair<Rect, WindowID>> out;
    if (auto* c = console(display))
        for (const auto& [r, id] : c->dragRows()) out.emplace_back(rect(r), id);
    return out;
}

std::optional<int> ConsoleFeedSink::stripCell(const std::string& display, Point p) const {
    auto* c = console(display);
    return c ? c->stripCell(CGPoint{p.x, p.y}) : std::nullopt;
}

std::optional<Rect> ConsoleFeedSink::appRect(const std::string& display) const {
    auto* c = console(display);
    // A width of zero or less counts as no rectangle, so callers never get an empty one to aim at.
    if (!c || c->s.appRect.width() <= 0) return std::nullopt;
    return rect(c->s.appRect);
}

}  // namespace vorn
