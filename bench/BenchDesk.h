#pragma once
// The desk a window-manager benchmark measures: a simulated desk of the benchmark's displays
// installed as the running desk, and the window manager made on it once the benchmark has put its
// applications there. `tearDown` takes them away in the order the manager needs: the manager, its
// actors' queues, then the desk. No destructor, so that a benchmark may hand the desk around by value.
#include <memory>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/WindowManager.h"
#include "Vorn/shell/DeskAssembly.h"

namespace vorn::bench {

struct BenchDesk {
    std::shared_ptr<Desk> desk;
    std::shared_ptr<WindowManager> wm;

    // A simulated desk of these displays, installed as the running desk.
    void installDesk(RunLoop& loop, const std::vector<DeskDisplay>& displays) {
        desk = std::make_shared<Desk>(loop);
        Desk::install(desk);
        desk->setDisplays(displays);
    }
    // The manager on the desk as it stands: its displays known, nothing managed yet.
    void makeManager(RunLoop& loop) { wm = DeskAssembly::make(loop); }
    // The manager, then its actors' queues for up to `seconds`, then the desk.
    void tearDown(double seconds) {
        wm.reset();
        AXActor::waitForEndingQueues(seconds);
        Desk::install(nullptr);
    }
};

}  // namespace vorn::bench
