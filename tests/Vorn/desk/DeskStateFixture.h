#pragma once
// A window manager on a simulated desk that saves its state to the test's own home and can be quit
// and started again on the same desk, as a restart of the app while the other applications keep
// running: the fixture of the desk state, recovery and profile tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {

struct DeskStateDesk : ManagerDesk {
    LogCapture log;
    const std::string statePath = home.path() + "/state.json";
    const std::string profilesDir = home.path() + "/layouts";

    void startManager() {
        startDesk(1, [this](WindowManager& manager) {
            manager.persistence->statePath = statePath;
            manager.tileProfiles->profilesDir = profilesDir;
        });
    }
    // Quits as the app does (the last state written at once) and starts a new manager.
    void restart() {
        wm->persist();
        wm->persistence->writeStateNow();
        wm.reset();
        loop.drain();
        startManager();
    }
    void twoDisplays() {
        desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1440, 900))});
        loop.drain();
    }
    DisplayState& main() { return *wm->displays.at(wm->displayOrder.front()); }
    DisplayState& displayOf(WindowID id) { return *wm->displays.at(wm->windows.at(id).display); }
    std::optional<PersistedState> onDisk() const { return StateStore::read(statePath); }
    std::string flashed(DisplayState& d) { return d.console().s.appText ? d.console().s.appText->string : ""; }
    // The point a window parked on `d` sits at, for its size now.
    CGPoint parkedAt(DisplayState& d, WindowID id) {
        const CGSize size = frameOf(id).size;
        const Point p = wm->workspaces->parking.parkingOrigin(d, size.width, size.height);
        return CGPoint(p.x, p.y);
    }
};

}  // namespace vorn::test
