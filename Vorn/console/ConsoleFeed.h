#pragma once
// The consoles of the running desk, one per display, and what feeds them until the window manager
// does: it builds each display's window list from a ConsoleSource, refreshes list, strip and bar
// when the source changes, connects the callbacks to the source's actions, and routes the desk's
// clicks inside the consoles' clickable rectangles and the pointer position to the console of the
// display holding the point.
#include <memory>
#include <vector>

#include "Platform/desk/EventTap.h"
#include "Vorn/console/ConsoleSource.h"
#include "Vorn/console/ConsoleWindow.h"

namespace vorn {

class ConsoleFeed {
public:
    // Creates the consoles of the current screens and shows them.
    explicit ConsoleFeed(ConsoleSource& source);
    ~ConsoleFeed();
    ConsoleFeed(const ConsoleFeed&) = delete;
    ConsoleFeed& operator=(const ConsoleFeed&) = delete;

    const std::vector<std::unique_ptr<ConsoleWindow>>& consoles() const { return consoles_; }
    // Rebuilds every display's list, strip and bar from the source.
    void refresh();
    // The comms watcher changed: a change of its switch rebuilds every console, then every pad shows
    // the filed-banner count.
    void commsChanged(bool enabled, int unread);
    // Rebuilds every console from its remembered inputs (a change of look or switch).
    void retheme();
    // The console whose screen holds the point (global top-down), else the first.
    ConsoleWindow* consoleAt(CGPoint p) const;
    // The items of one display, as the window manager builds them.
    static std::vector<ConsoleWindow::WindowItem> items(const std::vector<ConsoleSource::Window>& windows,
                                                         std::optional<uint32_t> focused);

private:
    void wire(ConsoleWindow& console, size_t display);
    void poll();
    static CGEventRef tapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* self);

    ConsoleSource& source_;
    std::vector<std::unique_ptr<ConsoleWindow>> consoles_;
    std::vector<CGRect> screens_;  // global top-down frames, by display
    std::vector<std::vector<ConsoleSource::Window>> lastWindows_;
    std::optional<uint32_t> lastFocus_;
    uint64_t pollTimer_ = 0;
    CFMachPortRef tap_;
    std::shared_ptr<ConsoleFeed*> alive_;
};

}  // namespace vorn
