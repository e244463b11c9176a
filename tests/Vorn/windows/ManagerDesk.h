#pragma once
// A window manager on the fixture desk, made the way the desk tests make it: either with the fixture
// (before the test's own members) or when the test has opened the windows it wants discovered, then
// set up, started and left to settle. The one place the desk tests take the manager from.
#include <functional>
#include <memory>

#include "Vorn/windows/WindowManager.h"
#include "tests/Vorn/windows/DeskHome.h"
#include "Vorn/shell/DeskAssembly.h"

namespace vorn::test {

struct ManagerDesk : DeskHome {
    std::shared_ptr<WindowManager> wm;

    ManagerDesk() = default;
    // The manager made with the fixture, before the members of the test's own fixture.
    struct MadeAtOnce {};
    explicit ManagerDesk(MadeAtOnce) : wm(DeskAssembly::make(loop)) {}

    // A new manager on the desk as it stands (its displays known, nothing managed yet).
    void makeManager() { wm = DeskAssembly::make(loop); }
    // A new manager, set up by `before`, started and given `seconds` to discover and settle.
    void startDesk(double seconds, const std::function<void(WindowManager&)>& before = nullptr) {
        makeManager();
        if (before) before(*wm);
        wm->start();
        advance(*wm, seconds);
    }
};

}  // namespace vorn::test
