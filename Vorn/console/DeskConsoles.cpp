#include "Vorn/console/DeskConsoles.h"

#include "Vorn/console/ConsoleClickRoute.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DisplayConsoles.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void DeskConsoles::start() {
    auto manager = wm_.lock();
    if (!manager) return;
    std::weak_ptr<DeskCore> weak = manager;
    manager->consoleSink = DisplayConsoles::of(manager);
    clicks = std::make_shared<ConsoleClickRoute>(
        manager->loop(),
        [weak] {
            std::vector<ConsoleClickRoute::Target> out;
            if (auto wm = weak.lock())
                for (const auto& key : wm->displayOrder)
                    if (auto it = wm->displays.find(key); it != wm->displays.end())
                        out.push_back({&it->second->console(), it->second->bounds});
            return out;
        },
        [weak] {
            auto wm = weak.lock();
            return wm && wm->chromeOn && !Theme::plain;
        });
    // Once the bar tap routes rail clicks, window rows are its own: it clicks them and drags them out.
    clicks->rowsToBarTap = [weak] {
        auto wm = weak.lock();
        return wm && !wm->barTap->rails.expired() && wm->barTap->armed();
    };
    // The bar tap's chrome clicks go to the console of the display holding the point.
    manager->barTap->rails = clicks;
    std::weak_ptr<ConsoleClickRoute> route = clicks;
    // Mouse focus leaves the pointer alone over a console's window list.
    manager->mouseFocus->consoleListRect = [route](Point p) -> std::optional<Rect> {
        auto consoles = route.lock();
        ConsoleWindow* console = consoles ? consoles->consoleAt(CGPoint{p.x, p.y}) : nullptr;
        if (!console) return std::nullopt;
        const CGRect& r = console->s.listRect;
        return Rect{r.minX(), r.minY(), r.width(), r.height()};
    };
    manager->consoleWindows->refreshAllLists();
    for (auto& [key, display] : manager->displays) manager->consoleWindows->refreshBar(*display, std::nullopt);
}

}  // namespace vorn
