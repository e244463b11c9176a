#pragma once
// The consoles as a part of the desk, owned by the shell: it installs the consoles' desk-input face
// (ConsoleSink) on the window manager, routes the desk's clicks inside the consoles' click areas to
// them until the bar event tap takes over, hands the tap's rail clicks to the console of the display
// holding the point, and tells mouse focus where a console's window list is. Every callback holds
// the manager weakly. Main thread only.
#include <memory>

namespace vorn {

class ConsoleClickRoute;
class DeskCore;

class DeskConsoles {
public:
    explicit DeskConsoles(const std::shared_ptr<DeskCore>& wm) : wm_(wm) {}
    DeskConsoles(const DeskConsoles&) = delete;
    DeskConsoles& operator=(const DeskConsoles&) = delete;

    // Connects all of the above, then brings every console's window list and bar in step.
    void start();

    // The interim click route, made at start.
    std::shared_ptr<ConsoleClickRoute> clicks;

private:
    std::weak_ptr<DeskCore> wm_;
};

}  // namespace vorn
